// The page's database connection, chosen by "__cc__" through the business table, on the
// test command's MariaDB.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/value_conversions.h"
#include "http/socket_request.h"
#include "platform/trace.h"
#include "server/customer_connection.h"
#include "server/request_slot.h"
#include "server/sql_names.h"
#include "server/session_object.h"
#include "tests/common/thrown_text.h"
#include "tests/server/server_fixture.h"
#include "tests/server/test_database.h"

namespace {

using server_test::TestDatabase;

// Each dot-separated part is wrapped in backquotes.
TEST(CustomerRouting, TableNamesAreQuotedPerPart) {
  EXPECT_EQ(QuotedSqlTableName("business"), "`business`");
  EXPECT_EQ(QuotedSqlTableName("db.business"), "`db`.`business`");
  // A backquote inside a name is doubled, so the text stays one quoted identifier.
  EXPECT_EQ(QuotedSqlTableName("x` or 1=1 -- "), "`x`` or 1=1 -- `");
}

// A root that cannot make a connection, as when memory runs out.
class NoConnectionsDb : public vydb {
 public:
  IScriptObject* CreateConnection() override { return nullptr; }
  IScriptObject* CreateStatement() override { return nullptr; }
};

TEST(CustomerRouting, AConnectionThatCannotBeMadeIsTracedAndGivesNone) {
  NoConnectionsDb db;
  // Roots().db is set before Load, and it is reset at the end so that no later code reaches this
  // stack object.
  Roots().db = &db;
  server_test::TestRoot root;
  root.WriteConfig("config { server { } vd { name:app path:" + (root / "www") + " files { 1:vyh } } }");
  ASSERT_TRUE(root.Load());
  std::vector<std::string> lines;
  platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
  CSocketRequest request;
  request.SetAppName("app");
  RequestSlot slot(&request);
  RequestContext context(sstring((root / "sessions").c_str()));
  // A root that makes no connection gives null, and the failure is traced on one line.
  EXPECT_EQ(GetCurConnection(context), nullptr);
  context.End();
  platform::SetTraceSink(nullptr);
  Roots().db = nullptr;
  EXPECT_EQ(lines, std::vector<std::string>{"GetCurConnection failed:cannot create a connection"});
}

class Routing : public testing::Test {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
    Roots().db = TestDatabase::Root();
    business_ = std::make_unique<TestDatabase>("business");
    a_ = std::make_unique<TestDatabase>("cust_a");
    b_ = std::make_unique<TestDatabase>("cust_b");
    // The business table maps "a" and "b" to their customer databases. The "bad" row names the
    // database "nowhere", with user x and password y, so connecting through it fails.
    business_->RunFile(SAMPLES_FOLDER "/vyas/db/business.sql");
    for (TestDatabase* customer : {a_.get(), b_.get()}) {
      customer->RunFile(SAMPLES_FOLDER "/vyas/db/customer.sql");
      customer->Run("insert into customer_info values ('" + customer->name() + "')");
      business_->Run("insert into business values ('" + std::string(customer == a_.get() ? "a" : "b") + "', '" +
                    TestDatabase::ServerText() + "', '" + customer->name() + "', '" + TestDatabase::User() + "', '" +
                    TestDatabase::Password() + "')");
    }
    business_->Run("insert into business values ('bad', '" + TestDatabase::ServerText() + "', 'nowhere', 'x', 'y')");
  }
  void TearDown() override { Roots().db = nullptr; }

  // Writes an application named "app" whose own database is the business database, with "busTable"
  // as its business table.
  void Load(const std::string& busTable) {
    root_.WriteConfig("config { server { } vd { name:app path:" + (root_ / "www") + " files { 1:vyh } serveraddr:\"" +
                      TestDatabase::ServerText() + "\" database:" + business_->name() + " dbuser:\"" +
                      TestDatabase::User() + "\" dbpass:\"" + TestDatabase::Password() + "\" bustable:\"" + busTable +
                      "\" } }");
    ASSERT_TRUE(root_.Load());
    request_.SetAppName("app");
  }
  // The database the connection reaches, or "none".
  static std::string DatabaseOf(IConnection* connection) {
    if (connection == nullptr) return "none";
    sobject<IStatement> statement(static_cast<IStatement*>(Roots().db->CreateStatement()));
    statement->Prepare(connection, "select database()");
    statement->Exec();
    statement->MoveNext();
    _vm_data out = VmNull();
    statement->GetColumn(&out, 0);
    return ValueText(VmDataImpl(out)).c_str();
  }
  // Each call builds its own request and context, so no connection carries over from one call to
  // the next.
  std::string Routed(const char* cookie, const char* query) {
    CSocketRequest request;
    request.SetAppName("app");
    if (cookie != nullptr) request.GetCookies()->Set("__cc__", cookie);
    if (query != nullptr) request.GetQueryParams()->Set("__cc__", query);
    RequestSlot slot(&request);
    RequestContext context(sstring((root_ / "sessions").c_str()));
    const std::string database = DatabaseOf(GetCurConnection(context));
    context.End();
    return database;
  }

  std::unique_ptr<TestDatabase> business_, a_, b_;
  server_test::TestRoot root_;
  CSocketRequest request_;
};

TEST_F(Routing, TheCustomerCodePicksTheDatabaseCookieFirst) {
  // A table name with its database part is accepted.
  Load(business_->name() + ".business");
  EXPECT_EQ(Routed("a", nullptr), a_->name());
  EXPECT_EQ(Routed(nullptr, "b"), b_->name());
  EXPECT_EQ(Routed("a", "b"), a_->name()) << "the cookie before the query";
  EXPECT_EQ(Routed("", "b"), b_->name()) << "an empty cookie falls back to the query";
  EXPECT_EQ(Routed(nullptr, nullptr), "none");
  EXPECT_EQ(Routed("zzz", nullptr), "none") << "no row for the code";
  // The quote-laden code finds no row, because it is bound as a value.
  EXPECT_EQ(Routed("a' or '1'='1", nullptr), "none") << "the code is bound, not spliced";
}

TEST_F(Routing, TracesNeverShowThePasswordAndFailuresAreRetried) {
  Load("business");
  std::vector<std::string> lines;
  platform::SetTraceSink([&](const std::string& line) { lines.push_back(line); });
  CSocketRequest request;
  request.SetAppName("app");
  request.GetCookies()->Set("__cc__", "bad");
  RequestSlot slot(&request);
  RequestContext context(sstring((root_ / "sessions").c_str()));
  EXPECT_EQ(GetCurConnection(context), nullptr);
  // The cookie is changed on the same context after a failed attempt, and the next call connects
  // through the new code.
  request.GetCookies()->Set("__cc__", "a");
  EXPECT_EQ(DatabaseOf(GetCurConnection(context)), a_->name()) << "a failed try is not kept";
  IConnection* first = GetCurConnection(context);
  // Once a connection is made, the request reuses it.
  EXPECT_EQ(GetCurConnection(context), first) << "one connection for the request";
  context.End();
  platform::SetTraceSink(nullptr);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_NE(all.find("__cc__=bad"), std::string::npos) << all;
  EXPECT_NE(all.find(" user=x pwd=***"), std::string::npos) << all;
  EXPECT_NE(all.find("GetCurConnection failed:"), std::string::npos) << all;
  EXPECT_EQ(all.find(TestDatabase::Password()), std::string::npos) << "no password in the traces";
  // "=y" would be the bad row's password written in the clear.
  EXPECT_EQ(all.find("=y"), std::string::npos);
}

TEST_F(Routing, WithoutABusinessTableTheApplicationsOwnDatabase) {
  Load("");
  // With an empty business table, the request gets the application's own database.
  EXPECT_EQ(Routed(nullptr, nullptr), business_->name());
  sobject<Script_Session> session(new Script_Session);
  CSocketRequest request;
  request.SetAppName("app");
  RequestContext context(sstring((root_ / "sessions").c_str()));
  _vm_data out = VmNull();
  // Before a RequestSlot exists, the Connection property throws.
  EXPECT_EQ(ThrownText([&] { session->GetProp(&out, "Connection"); }), "internal error,no httpdata");
  RequestSlot slot(&request);
  session->GetProp(&out, "Connection");
  EXPECT_EQ(DatabaseOf(static_cast<IConnection*>(out.o)), business_->name());
  context.End();
}

}  // namespace
