// Pages on the application's database, served by vyas from the test command's MariaDB: a
// statement prepared while another's rows come is refused and never runs, the rows stay
// whole; a change that waited for a lock fails with the lock's error and never comes to
// be; a page waiting on the database ends at its time limit with its statement.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "tests/server/live_server.h"
#include "tests/server/test_database.h"
#include "tests/server/vyas_process.h"

namespace {

using http_test::BodyOf;
using server_test::Fetch;
using server_test::FreePort;
using server_test::RootFolder;
using server_test::StatusLine;
using server_test::TestDatabase;
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";

// The page of the report: a second statement prepared twice while a walk's rows come.
const char kWalkPage[] = R"(@{
var c = session.Connection;
var a = statement.Create(); var b = statement.Create(); var q = statement.Create();
var r = ao.Create(); var ids = "";
a.Prepare(c, "SELECT id FROM notes ORDER BY id"); a.Exec();
while (a.MoveNext())
  r.From(a); ids = ids + r.id + " ";
  if (r.id == "1")
    try b.Prepare(c, vo.sql); catch (var e) echo("b 1st: ", e.Desc, "\n"); end
    try b.Prepare(c, vo.sql); catch (var e) echo("b 2nd: ", e.Desc, "\n"); end
    try q.Prepare(c, "SELECT ? AS x"); catch (var e) echo("q: ", e.Desc, "\n"); end
    try dao.notes.Single("where id = ?", 3); catch (var e) echo("dao: ", e.Desc, "\n"); end
  end
end
echo("ids read: ", ids, "\n");
q.Prepare(c, "SELECT COUNT(*) AS n FROM notes"); q.Exec();
var rows = 0; while (q.MoveNext()) r.From(q); rows++; end
echo("count query gave ", rows, " rows: ", r.n, "\n");
q.Prepare(c, "SELECT 5 AS y"); q.Exec(); q.MoveNext(); r.From(q);
echo("y: ", r.y, "\n");
})";

class DbPages : public testing::Test {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
    db_ = std::make_unique<TestDatabase>("db_pages");
    db_->Run("create table notes (id int primary key, body varchar(20))");
    db_->Run("insert into notes select seq, concat('note ', seq) from seq_1_to_20");
    db_->Run("create table t (id int primary key, v int) engine=InnoDB");
    db_->Run("insert into t values (1, 10), (2, 10)");
    root_.Write("www/walk.vyh", kWalkPage);
  }
  void TearDown() override {
    if (!vyas_) return;
    vyas_->Signal(SIGTERM);
    EXPECT_EQ(vyas_->Wait(), 0) << vyas_->err();
  }
  void Start(int pageTimeout) {
    root_.WriteConfig("config {\n server { port:" + std::to_string(port_) +
                      " pagetimeout:" + std::to_string(pageTimeout) + " }\n vd { path:" + (root_ / "www") +
                      " files { 1:vyh } serveraddr:\"" + TestDatabase::ServerText() + "\" database:" + db_->name() +
                      " dbuser:\"" + TestDatabase::User() + "\" dbpass:\"" + TestDatabase::Password() + "\" }\n}\n");
    vyas_ = std::make_unique<VyasProcess>(std::vector<std::string>{root_.path()});
    ASSERT_TRUE(vyas_->WaitForOutput("http://")) << vyas_->err();
  }
  std::string Page(const std::string& target) {
    const std::string response = Fetch(port_, http_test::Get(target));
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << target;
    const std::string body = BodyOf(response);
    return body.compare(0, kMark.size(), kMark) == 0 ? body.substr(kMark.size()) : body;
  }
  std::string Scalar(const std::string& sql) { return db_->Rows(sql)[0][0]; }
  // Waits until the server runs a statement that begins with the text, or until none does.
  bool WaitForStatement(const std::string& start, bool running = true) {
    for (int i = 0; i < 1000; ++i) {
      if ((Scalar("select count(*) from information_schema.PROCESSLIST where INFO like '" + start + "%'") != "0") ==
          running)
        return true;
      usleep(10000);
    }
    return false;
  }

  RootFolder root_;
  int port_ = FreePort();
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<VyasProcess> vyas_;
};

// The second prepare once broke the connection: rows went missing, and the statement the
// page was told had failed ran in place of the next one.
TEST_F(DbPages, AStatementPreparedWhileRowsComeIsRefusedAndNeverRuns) {
  Start(30);
  const std::string refused = "failed to prepare mysql statement:CR_COMMANDS_OUT_OF_SYNC\n";
  std::string ids;
  for (int id = 1; id <= 20; ++id) ids += std::to_string(id) + " ";
  for (const std::string sql :
       {"DELETE%20FROM%20notes%20WHERE%20id%20%3D%2020", "INSERT%20INTO%20notes%20VALUES%20(99,%20'x')"}) {
    const std::string page = Page("/walk.vyh?sql=" + sql);
    EXPECT_EQ(page, "b 1st: " + refused + "b 2nd: " + refused + "q: " + refused + "dao: " + refused +
                        "ids read: " + ids + "\ncount query gave 1 rows: 20\ny: 5\n")
        << sql;
    EXPECT_EQ(Scalar("select group_concat(id) from notes where id in (20, 99)"), "20") << sql;
  }
}

// Page B's change waits for page A's lock: it once failed as a lost connection after the
// read timeout and still committed when A's transaction ended.
TEST_F(DbPages, AChangeThatWaitedForALockFailsWithItsErrorAndNeverCommits) {
  Start(30);
  root_.Write("www/hold.vyh",
              "@{ var c = session.Connection; var s = statement.Create();\n"
              "s.Prepare(c, \"START TRANSACTION\"); s.Exec();\n"
              "s.Prepare(c, \"UPDATE t SET v = v + 1 WHERE id = 2\"); s.Exec();\n"
              "s.Prepare(c, \"SELECT SLEEP(8) AS held\"); s.Exec(); s.MoveNext();\n"
              "s.Prepare(c, \"COMMIT\"); s.Exec(); echo(\"held\"); }");
  // B reads with a short timeout of its own, so its lock wait ends within seconds.
  root_.Write("www/change.vyh",
              "@{ var c = connection.Create(); c.Server = \"" +
                  TestDatabase::ServerText().substr(0, TestDatabase::ServerText().find(':')) + "\"; c.Port = \"" +
                  TestDatabase::ServerText().substr(TestDatabase::ServerText().find(':') + 1) + "\"; c.User = \"" +
                  TestDatabase::User() + "\"; c.Password = \"" + TestDatabase::Password() + "\"; c.Database = \"" +
                  db_->name() +
                  "\"; c.ReadTimeout = 4; c.Open();\n"
                  "var s = statement.Create(); s.Prepare(c, \"UPDATE t SET v = v + 1000 WHERE id = 2\");\n"
                  "try s.Exec(); echo(\"changed\"); catch (var e) echo(\"B: \", e.Desc); end }");
  std::string held;
  std::thread a([&] { held = Page("/hold.vyh"); });
  ASSERT_TRUE(WaitForStatement("SELECT SLEEP(8)"));
  EXPECT_EQ(Page("/change.vyh"), "B: Lock wait timeout exceeded; try restarting transaction");
  a.join();
  EXPECT_EQ(held, "held");
  EXPECT_EQ(Scalar("select v from t where id = 2"), "11");
}

// A page once went on waiting for its statement past its time limit, and the statement ran on.
TEST_F(DbPages, APageInALongStatementEndsAtItsTimeLimitWithTheStatement) {
  Start(2);
  root_.Write("www/sleep.vyh",
              "@{ var s = statement.Create(); s.Prepare(session.Connection, \"SELECT SLEEP(60) AS slept\");\n"
              "s.Exec(); echo(\"slept\"); }");
  std::atomic<bool> answered{false};
  std::string page;
  std::thread client([&] {
    page = Page("/sleep.vyh");
    answered = true;
  });
  ASSERT_TRUE(WaitForStatement("SELECT SLEEP(60)"));
  // Well before the statement would end by itself, the page has its answer and the
  // statement is gone.
  for (int i = 0; i < 3000 && !answered; ++i) usleep(10000);
  EXPECT_TRUE(answered);
  client.join();
  EXPECT_NE(page.find("page time limit exceeded"), std::string::npos) << page;
  EXPECT_TRUE(WaitForStatement("SELECT SLEEP(60)", false));
  vyas_->Signal(SIGTERM);
  EXPECT_EQ(vyas_->Wait(), 0) << vyas_->err();
  vyas_.reset();
  EXPECT_NE(root_.FilesText("logs").find("<error> page time limit exceeded: /sleep.vyh"), std::string::npos)
      << root_.FilesText("logs");
}

}  // namespace
