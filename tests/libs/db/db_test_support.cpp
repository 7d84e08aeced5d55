/*
 * Gives database tests a shared setup. The test server's address is read once from VYDB_TEST_*
 * environment variables, and connections and statements are built through the VyDB root. Script
 * values and result rows are turned into strings, and thrown script exceptions are caught as a
 * code and message. DbTest ties these together: SetUp skips when there is no server, creates a
 * uniquely named database over an admin connection and opens connection_ to it. The query helpers
 * run SQL on that connection, and TearDown drops the database over a fresh admin connection.
 * TraceLines routes the platform trace sink into a vector while it lives.
 */
#include "tests/libs/db/db_test_support.h"

#include <unistd.h>

#include <cstdlib>

#include "common/script_exception.h"
#include "libs/db/vydb_root.h"

namespace db_test {

const ServerSettings* TestServer() {
  // The function-local static runs this lambda once per process, so later calls return the same
  // pointer even if the environment changes. The allocated settings are never freed.
  static const ServerSettings* settings = [] () -> const ServerSettings* {
    const char* port = std::getenv("VYDB_TEST_PORT");
    // An unset or empty port means no server; SetUp turns that null into a skip.
    if (!port || !*port) return nullptr;
    auto* s = new ServerSettings;
    auto text = [](const char* name, const char* fallback) {
      const char* value = std::getenv(name);
      return std::string(value ? value : fallback);
    };
    s->host = text("VYDB_TEST_HOST", "127.0.0.1");
    s->user = text("VYDB_TEST_USER", "root");
    s->password = text("VYDB_TEST_PASSWORD", "");
    // atoi gives 0 for text that is not a number, so a bad port still yields settings, not null.
    s->port = std::atoi(port);
    return s;
  }();
  return settings;
}

Failure FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (IScriptException* e) {
    // The caught pointer gets its own reference while its code and text are copied, then releases
    // it. A null description becomes empty text. Only IScriptException* is caught; any other
    // exception propagates out of FailureOf.
    e->AddRef();
    Failure failure{e->GetCode(), e->GetDescription() ? e->GetDescription() : ""};
    e->Release();
    return failure;
  }
  // When nothing is thrown the result is code 0 with empty text, which callers compare against "".
  return {};
}

vybase* Base() { return VydbRoot()->Base(); }

sobject<IConnectionImpl> NewConnection() {
  return sobject<IConnectionImpl>(static_cast<IConnectionImpl*>(VydbRoot()->CreateConnection()));
}

sobject<IStatementImpl> NewStatement() { return sobject<IStatementImpl>(new IStatementImpl(true)); }

sobject<IConnectionImpl> ConnectionToServer(const std::string& database) {
  // Dereferences the settings without a check, so this may only run once TestServer() is known to
  // be non-null, as after a SetUp that did not skip.
  const ServerSettings* server = TestServer();
  sobject<IConnectionImpl> c = NewConnection();
  c->SetServer(server->host.c_str());
  c->SetUser(server->user.c_str());
  c->SetPassword(server->password.c_str());
  c->SetDatabase(database.c_str());
  c->SetProp("Port", VmInt(server->port));
  return c;
}

VmDataImpl Str(const char* text) {
  sstring s(text);
  return VmDataImpl(VmString(s.get()));
}

std::string Text(const _vm_data& v) { return ValueText(v).c_str(); }

VmDataImpl CallMethod(IScriptObject* o, const char* name, std::vector<VmDataImpl> args) {
  _vm_data out = VmNull();
  // An empty argument list is passed as a null pointer with count 0. A call that never writes out
  // leaves the VmNull it started as.
  o->Call(&out, name, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
  return VmDataImpl(out);
}

VmDataImpl GetProperty(IScriptObject* o, const char* name) {
  _vm_data out = VmNull();
  o->GetProp(&out, name);
  return VmDataImpl(out);
}

std::vector<std::string> Strings(IArray* array) {
  // Takes over the caller's reference, which is dropped when held goes out of scope on return.
  sobject<IArray> held(array);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < held->GetCount(); ++i) {
    _vm_data out;
    held->GetArrayProp(&out, VmInt(i));
    texts.push_back(Text(out));
  }
  return texts;
}

TraceLines::TraceLines() {
  // The sink captures this, which is why the destructor clears it. With two instances alive, the
  // later one replaces the earlier's sink, and destroying either one clears it.
  platform::SetTraceSink([this](const std::string& line) { lines_.push_back(line); });
}

TraceLines::~TraceLines() { platform::SetTraceSink(nullptr); }

std::string TraceLines::Joined() const {
  std::string all;
  // Every line, the last included, ends in a newline; no lines give "".
  for (const std::string& line : lines_) all += line + "\n";
  return all;
}

void DbTest::SetUp() {
  // GTEST_SKIP returns from SetUp before database_ is set, so TearDown sees it empty and does
  // nothing.
  if (!TestServer()) GTEST_SKIP() << "no test server: scripts/test.sh starts one and sets VYDB_TEST_PORT";
  static int made = 0;
  // The process id plus a per-process counter, e.g. vyt_4242_1 then vyt_4242_2, keeps names
  // distinct across tests and across test processes running at once.
  database_ = "vyt_" + std::to_string(getpid()) + "_" + std::to_string(++made);
  sobject<IConnectionImpl> admin = ConnectionToServer("");
  const Failure failure = FailureOf([&] { admin->Open(); });
  // A failed ASSERT returns from SetUp with database_ already named, so TearDown still issues its
  // DROP ... IF EXISTS.
  ASSERT_EQ(failure.message, "") << "the test server at port " << TestServer()->port << " cannot be reached";
  sobject<IStatementImpl> create = NewStatement();
  // The admin connection has an empty database name, since the test's database does not exist yet.
  create->Prepare(admin.get(), ("CREATE DATABASE " + database_ + " CHARACTER SET gbk").c_str());
  create->Exec();
  connection_ = ConnectionToServer(database_);
  connection_->Open();
}

sobject<IStatementImpl> DbTest::Prepared(const std::string& sql, IConnectionImpl* on) {
  sobject<IStatementImpl> s = NewStatement();
  s->Prepare(on != nullptr ? on : connection_.get(), sql.c_str());
  return s;
}

std::string DbTest::Column(IStatementImpl* s, int32_t i) {
  _vm_data out;
  s->GetColumn(&out, i);
  return Text(VmDataImpl(out));
}

void DbTest::TearDown() {
  if (database_.empty()) return;
  // The whole drop runs inside FailureOf, so an unreachable server becomes a failed expectation
  // instead of an exception escaping TearDown.
  const Failure failure = FailureOf([&] {
    sobject<IConnectionImpl> admin = ConnectionToServer("");
    admin->Open();
    sobject<IStatementImpl> drop = NewStatement();
    drop->Prepare(admin.get(), ("DROP DATABASE IF EXISTS " + database_).c_str());
    drop->Exec();
  });
  EXPECT_EQ(failure.message, "") << "dropping " << database_;
}

std::vector<std::vector<std::string>> DbTest::Query(const std::string& sql, std::vector<VmDataImpl> values) {
  sobject<IStatementImpl> statement = NewStatement();
  statement->Prepare(connection_.get(), sql.c_str());
  // Values are pushed in order, one for each placeholder.
  for (const VmDataImpl& value : values) statement->Push(value);
  statement->Exec();
  std::vector<std::vector<std::string>> rows;
  // Read once after Exec; a statement without rows has 0 columns and its MoveNext is false, so
  // rows stays empty.
  const int32_t columns = statement->GetColumnCount();
  while (statement->MoveNext()) {
    std::vector<std::string> row;
    for (int32_t i = 0; i < columns; ++i) {
      _vm_data out;
      statement->GetColumn(&out, i);
      VmDataImpl held(out);
      row.push_back(Text(held));
    }
    rows.push_back(row);
  }
  return rows;
}

std::string DbTest::Scalar(const std::string& sql, std::vector<VmDataImpl> values) {
  const auto rows = Query(sql, std::move(values));
  EXPECT_EQ(rows.size(), 1u) << sql;
  return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
}

}  // namespace db_test
