// Server events over real sockets: visits as rows of "tvisit" on the test command's MariaDB,
// and errors in the daily log.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole_date.h"
#include "tests/server/live_server.h"
#include "tests/server/test_database.h"

namespace {

using server_test::Fetch;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;
using server_test::TestDatabase;

std::string VisitKeys(const std::string& server, const std::string& database) {
  return "logvisit:1 visitdb { server:\"" + server + "\" db:" + database + " user:\"" + TestDatabase::User() +
         "\" password:\"" + TestDatabase::Password() + "\" }";
}

TEST(VisitLog, EachAnsweredRequestLeavesARow) {
  if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
  TestDatabase db("visit");
  db.RunFile(SAMPLES_FOLDER "/vyas/db/tvisit.sql");
  LiveRoot root(VisitKeys(TestDatabase::ServerText(), db.name()));
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  EXPECT_EQ(StatusLine(Fetch(root.port(), "GET /index.html?a=1 HTTP/1.1\r\nHost: t\r\nUser-Agent: probe/1\r\n"
                                          "Referer: http://x/from\r\n\r\n")),
            "HTTP/1.1 200 OK");
  EXPECT_EQ(StatusLine(Fetch(root.port(), "POST / HTTP/1.1\r\nHost: t\r\nuser-agent: lower\r\n"
                                          "Content-Length: 0\r\n\r\n")),
            "HTTP/1.1 200 OK");
  // A refused path is no visit.
  Fetch(root.port(), "GET /none.html HTTP/1.1\r\nHost: t\r\n\r\n");
  Server()->Stop();
  const auto rows = db.Rows(
      "select IP, Method, Url, FromUrl, Agent, ResponseCode, Description, VisitTime is not null from tvisit order by ID");
  const std::vector<std::vector<std::string>> expected = {
      {"127.0.0.1", "GET", "/index.html?a=1", "http://x/from", "probe/1", "200", "visit", "1"},
      // Headers are looked up by their exact names.
      {"127.0.0.1", "POST", "/", "", "", "200", "visit", "1"},
  };
  EXPECT_EQ(rows, expected);
}

TEST(VisitLog, AnUnreachableDatabaseDoesNotStopThePage) {
  LiveRoot root(VisitKeys("127.0.0.1:" + std::to_string(server_test::FreePort()), "nowhere"));
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  const std::string response = Fetch(root.port(), "GET / HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
  EXPECT_NE(response.find("<p>home</p>"), std::string::npos);
  Server()->Stop();
}

TEST(ServerEvents, ErrorsGoToTheDailyLog) {
  LiveRoot root;
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  Fetch(root.port(), "GET /../etc/passwd HTTP/1.1\r\nHost: t\r\n\r\n");
  Server()->Stop();
  platform::SystemTime now = platform::LocalNow();
  char name[32];
  std::snprintf(name, sizeof name, "logs/VYAS%04d%02d%02d.log", now.year, now.month, now.day);
  const std::string text = ReadWholeFile(root / name);
  EXPECT_NE(text.find("] <error> convert to file path failed."), std::string::npos) << text;
}

}  // namespace
