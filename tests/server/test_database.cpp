/*
 * Creates one database per test on a MariaDB server through the VyDB library, runs SQL statements
 * and SQL files in it, and drops it on destruction. The library root is loaded once per process
 * and shared by every instance. The constructor connects with no database, drops any leftover of
 * the same name, creates it and reconnects into it, so `connection_` always points into `name_`
 * before `Run` or `Rows` are called. `Run` and `Rows` each prepare a fresh statement on
 * `connection_`. Host, port, user and password come from the `VYDB_TEST_*` environment variables,
 * with fallbacks.
 */
#include "tests/server/test_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "common/value_conversions.h"
#include "common/vm_data.h"
#include "common/xmodule.h"
#include "tests/support/test_files.h"

namespace server_test {

namespace {

// An unset variable gives the fallback, but a variable set to an empty string returns that empty
// string.
std::string Env(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

}  // namespace

// Both statics are built on the first call and never freed, so every later call returns the same
// root without loading the library again.
vydb* TestDatabase::Root() {
  static XModule* const library = new XModule;
  static vydb* const root = library->LoadRoot<vydb>(VYDB_LIBRARY_PATH, "get_vydb", nullptr);
  return root;
}

// True only when `VYDB_TEST_PORT` is set and non-empty; there is no fallback port here.
bool TestDatabase::Available() { return !Env("VYDB_TEST_PORT", "").empty(); }
std::string TestDatabase::ServerText() { return Env("VYDB_TEST_HOST", "127.0.0.1") + ":" + Env("VYDB_TEST_PORT", ""); }
std::string TestDatabase::User() { return Env("VYDB_TEST_USER", "root"); }
std::string TestDatabase::Password() { return Env("VYDB_TEST_PASSWORD", ""); }

DatabaseServer TestDatabase::CommandServer() {
  // Unlike `ServerText`, an unset port falls back to 3306 here; `atoi` turns a non-numeric port
  // into 0.
  return {Env("VYDB_TEST_HOST", "127.0.0.1"), std::atoi(Env("VYDB_TEST_PORT", "3306").c_str()), User(), Password()};
}

// Each call opens a new connection; assigning the result to `connection_` releases the one held
// before.
sobject<IConnection> TestDatabase::Connect(const std::string& database) {
  sobject<IConnection> connection(static_cast<IConnection*>(Root()->CreateConnection()));
  connection->SetServer(server_.host.c_str());
  connection->SetProp("Port", VmInt(server_.port));
  connection->SetUser(server_.user.c_str());
  connection->SetPassword(server_.password.c_str());
  connection->SetDatabase(database.c_str());
  connection->Open();
  return connection;
}

TestDatabase::TestDatabase(const std::string& name, DatabaseServer server)
    : server_(std::move(server)), name_("vyws_" + name + "_" + std::to_string(getpid())) {
  // Both `Run` calls below need `connection_` set, so the connection to no database must come
  // first; the drop clears a database left by an earlier run with the same process id.
  connection_ = Connect("");
  Run("DROP DATABASE IF EXISTS " + name_);
  Run("CREATE DATABASE " + name_ + " CHARACTER SET gbk");
  connection_ = Connect(name_);
}

// Errors arrive as thrown `IScriptException` pointers; the `sobject` takes ownership so the
// exception is released, and the failure is reported instead of escaping the destructor.
TestDatabase::~TestDatabase() {
  try {
    connection_ = Connect("");
    Run("DROP DATABASE IF EXISTS " + name_);
  } catch (IScriptException* e) {
    sobject<IScriptException> held(e);
    ADD_FAILURE() << "dropping " << name_ << ": " << e->GetDescription();
  }
}

// Lines starting with "--" are skipped whole. Other lines are joined with "\n" until one ends in
// ';', then the trailing "\n" and ';' are popped: "SELECT 1;" becomes "SELECT 1". A ';' inside a
// line, a line ending in "\r", or a last statement with no ';' never triggers a run.
void TestDatabase::RunFile(const std::string& path) {
  const std::string text = ReadWholeFile(path);
  std::string statement;
  for (size_t line = 0; line < text.size();) {
    size_t end = text.find('\n', line);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(line, end - line);
    line = end + 1;
    if (piece.rfind("--", 0) == 0) continue;
    statement += piece + "\n";
    if (!piece.empty() && piece.back() == ';') {
      statement.pop_back();
      statement.pop_back();
      Run(statement);
      statement.clear();
    }
  }
}

void TestDatabase::Run(const std::string& sql) { Rows(sql); }

// A statement with no result columns skips `MoveNext` entirely and returns no rows; otherwise each
// column is read into a VM value and converted to text.
std::vector<std::vector<std::string>> TestDatabase::Rows(const std::string& sql) {
  sobject<IStatement> statement(static_cast<IStatement*>(Root()->CreateStatement()));
  statement->Prepare(connection_.get(), sql.c_str());
  statement->Exec();
  std::vector<std::vector<std::string>> rows;
  const int32_t columns = statement->GetColumnCount();
  while (columns > 0 && statement->MoveNext()) {
    std::vector<std::string> row;
    for (int32_t i = 0; i < columns; ++i) {
      _vm_data out = VmNull();
      statement->GetColumn(&out, i);
      row.push_back(ValueText(VmDataImpl(out)).c_str());
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace server_test
