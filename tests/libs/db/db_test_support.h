// The test server the test command started (VYDB_TEST_* variables), connections to a
// database of each test's own, and the statements and traces the tests read.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/counted.h"
#include "common/vm_data.h"
#include "libs/db/connection_object.h"
#include "libs/db/statement_object.h"
#include "platform/trace.h"

namespace db_test {

struct ServerSettings {
  std::string host, user, password;
  int port = 0;
};

// Null when the variables are not set.
const ServerSettings* TestServer();

// What a thrown exception object said; empty text and code 0 when nothing was thrown.
struct Failure {
  int32_t code = 0;
  std::string message;
};
Failure FailureOf(const std::function<void()>& action);
inline std::string ErrorOf(const std::function<void()>& action) { return FailureOf(action).message; }

vybase* Base();
sobject<IConnectionImpl> NewConnection();
sobject<IStatementImpl> NewStatement();  // a created one
// A connection set to the test server, not yet opened.
sobject<IConnectionImpl> ConnectionToServer(const std::string& database);

VmDataImpl Str(const char* text);
std::string Text(const _vm_data& v);
VmDataImpl CallMethod(IScriptObject* o, const char* name, std::vector<VmDataImpl> args = {});
VmDataImpl GetProperty(IScriptObject* o, const char* name);
std::vector<std::string> Strings(IArray* array);  // takes and drops a reference

// Collects trace lines while it lives.
class TraceLines {
 public:
  TraceLines();
  ~TraceLines();
  const std::vector<std::string>& lines() const { return lines_; }
  std::string Joined() const;

 private:
  std::vector<std::string> lines_;
};

// Each test gets a fresh database on the server and an open connection to it; tests
// are skipped without a server, and fail when the named server cannot be reached.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs SQL with bound values; the rows of a query as texts, column by column.
  std::vector<std::vector<std::string>> Query(const std::string& sql, std::vector<VmDataImpl> values = {});
  void Run(const std::string& sql, std::vector<VmDataImpl> values = {}) { Query(sql, std::move(values)); }
  std::string Scalar(const std::string& sql, std::vector<VmDataImpl> values = {});
  // A statement prepared on the connection (the test's own when none is named).
  sobject<IStatementImpl> Prepared(const std::string& sql, IConnectionImpl* on = nullptr);
  // Column i of the statement's current row, as text.
  static std::string Column(IStatementImpl* s, int32_t i);

  std::string database_;
  sobject<IConnectionImpl> connection_;
};

}  // namespace db_test
