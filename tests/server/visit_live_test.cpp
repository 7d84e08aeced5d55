// Server events over real sockets: visits as rows of "tvisit" on the test command's MariaDB,
// and errors in the daily log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/ole_date.h"
#include "tests/server/live_server.h"
#include "tests/server/test_database.h"

namespace {

using server_test::Fetch;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;
using server_test::TestDatabase;

// Builds server keys that turn visit logging on and point visitdb at the given server and database
// with the test database's account; server, user and password are quoted, the database name is
// not.
std::string VisitKeys(const std::string& server, const std::string& database) {
  return "logvisit:1 visitdb { server:\"" + server + "\" db:" + database + " user:\"" + TestDatabase::User() +
         "\" password:\"" + TestDatabase::Password() + "\" }";
}

// Every daily log file's text (a test may run over midnight).
std::string DailyLogs(const LiveRoot& root) {
  std::string text;
  // Every file under logs is appended in the order the directory lists them, so a search finds a
  // line whichever day's file holds it.
  for (const auto& entry : std::filesystem::directory_iterator(root / "logs")) text += ReadWholeFile(entry.path());
  return text;
}

// Two answered requests each leave one row; the request for a missing page is sent too, and the
// exact comparison at the end shows it left none.
TEST(VisitLog, EachAnsweredRequestLeavesARow) {
  // Skips rather than fails where no database server can be reached.
  if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
  TestDatabase db("visit");
  db.RunFile(SAMPLES_FOLDER "/vyas/db/tvisit.sql");
  // Init and Start need the root folder, whose configuration names the fresh database, to exist
  // first; the test ends at once unless Start returns 1.
  LiveRoot root(VisitKeys(TestDatabase::ServerText(), db.name()));
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  EXPECT_EQ(StatusLine(Fetch(root.port(), "GET /index.html?a=1 HTTP/1.1\r\nHost: t\r\nUser-Agent: probe/1\r\n"
                                          "Referer: http://x/from\r\n\r\n")),
            "HTTP/1.1 200 OK");
  // Header names sent in lower case must still fill Agent and FromUrl, and the Referer's own mixed
  // case is kept.
  EXPECT_EQ(StatusLine(Fetch(root.port(), "POST / HTTP/1.1\r\nHost: t\r\nuser-agent: lower\r\n"
                                          "referer: http://x/Lower\r\nContent-Length: 0\r\n\r\n")),
            "HTTP/1.1 200 OK");
  // A refused path is no visit.
  Fetch(root.port(), "GET /none.html HTTP/1.1\r\nHost: t\r\n\r\n");
  // Rows are read only after Stop, since the test expects every queued visit to be in the table by
  // then.
  Server()->Stop();
  // The last column reads 1 when VisitTime was filled; ordering by ID puts rows in request order.
  const auto rows = db.Rows(
      "select IP, Method, Url, FromUrl, Agent, ResponseCode, Description, VisitTime is not null from tvisit order by ID");
  const std::vector<std::vector<std::string>> expected = {
      {"127.0.0.1", "GET", "/index.html?a=1", "http://x/from", "probe/1", "200", "visit", "1"},
      // Header names in any case, their values as sent.
      {"127.0.0.1", "POST", "/", "http://x/Lower", "lower", "200", "visit", "1"},
  };
  // An exact match of two rows, so a third row for the refused path would fail here.
  EXPECT_EQ(rows, expected);
}

// Needs no database server: the address is a free local port, so the connection fails while the
// page must still be served.
TEST(VisitLog, AnUnreachableDatabaseDoesNotStopThePage) {
  LiveRoot root(VisitKeys("127.0.0.1:" + std::to_string(server_test::FreePort()), "nowhere"));
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  const std::string response = Fetch(root.port(), "GET / HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
  EXPECT_NE(response.find("<p>home</p>"), std::string::npos);
  // A second request, so the log must show the failure count rise from 1 to 2 with the same reason
  // each time.
  Fetch(root.port(), "GET / HTTP/1.1\r\nHost: t\r\n\r\n");
  Server()->Stop();
  const std::string log = DailyLogs(root);
  EXPECT_NE(log.find("] <error> visit row not written (1 since the start): connection to db failed"), std::string::npos)
      << log;
  EXPECT_NE(log.find("] <error> visit row not written (2 since the start): connection to db failed"), std::string::npos)
      << log;
}

// The sample table, in a database whose own character set holds no Chinese text: each text
// is made storable (UTF-8 converted to code page 936, bytes the database's gbk refuses
// replaced by "?") and cut to its column at a character's end, so every request gets its row.
TEST(VisitLog, EveryTextIsMadeStorable) {
  if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
  TestDatabase db("visit_cut");
  // Changed before the sample table is created from the file, so the table is made in a latin1
  // database.
  db.Run("alter database " + db.name() + " character set latin1");
  db.RunFile(SAMPLES_FOLDER "/vyas/db/tvisit.sql");
  LiveRoot root(VisitKeys(TestDatabase::ServerText(), db.name()));
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  // "x" and 600 double-byte characters, 1201 bytes; the row keeps 512 characters: "x" and 511 of
  // them, 1 + 2 * 511 = 1023 bytes.
  std::string wideAgent = "x";
  for (int i = 0; i < 600; ++i) wideAgent += "中";
  const std::string wechat = "Mozilla/5.0 (Linux; Android 10) 微信浏览器/8.0";
  // Worked cuts: the long query is 14 + 2100 bytes and is kept as 14 + 2034 = 2048; a 600-byte
  // agent keeps 512; a byte pair gbk refuses loses only its lead byte ("\x81\x7F" becomes
  // "?\x7F"), and a lead byte with nothing after it becomes "?".
  const struct {
    const char* what;
    std::string target;
    std::string agent;
    std::string referer;
    std::vector<std::string> kept;  // Url, Agent, FromUrl as the row keeps them
  } cases[] = {
      {"a long query", "/index.html?q=" + std::string(2100, 'a'), "probe", "",
       {"/index.html?q=" + std::string(2034, 'a'), "probe", ""}},
      {"a long agent", "/", std::string(600, 'b'), "", {"/", std::string(512, 'b'), ""}},
      {"Chinese text cut after its 512th character", "/", wideAgent, "", {"/", wideAgent.substr(0, 1 + 2 * 511), ""}},
      {"Chinese text that fits", "/?q=" + std::string("瀏覽"), "瀏覽器 1.0", "", {"/?q=瀏覽", "瀏覽器 1.0", ""}},
      {"a User-Agent in UTF-8, as browsers send it", "/", platform::AnsiToUtf8(wechat), "", {"/", wechat, ""}},
      {"UTF-8 without a code page 936 form", "/", "a\xF0\x9F\x98\x80" "b", "", {"/", "a?b", ""}},
      {"bytes gbk refuses", "/?q=\x80", "\xFF\xFF", "http://x/\x81\x7F", {"/?q=?", "??", "http://x/?\x7F"}},
      {"a lead byte at the end", "/?q=\xD6\xD0\xD6", "a\x81", "\xFE", {"/?q=\xD6\xD0?", "a?", "?"}},
  };
  for (const auto& c : cases) {
    // No Referer header at all when the case has none, so FromUrl stays empty.
    const std::string referer = c.referer.empty() ? "" : "Referer: " + c.referer + "\r\n";
    const std::string response = Fetch(
        root.port(), "GET " + c.target + " HTTP/1.1\r\nHost: t\r\nUser-Agent: " + c.agent + "\r\n" + referer + "\r\n");
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << c.what;
  }
  Server()->Stop();
  const auto rows = db.Rows("select Url, Agent, FromUrl from tvisit order by ID");
  // An assertion, so the loop below never reads past the rows; the log shows why rows are missing.
  ASSERT_EQ(rows.size(), std::size(cases)) << DailyLogs(root);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], cases[i].kept) << cases[i].what;
  // No case may have needed the failure count: every text was stored.
  EXPECT_EQ(DailyLogs(root).find("visit row not written"), std::string::npos) << DailyLogs(root);
}

// A row the table still refuses (here a column of another character set) is counted in the
// daily log with the reason and the request: its method, the start of its URL, the client.
TEST(VisitLog, ARowStillRefusedNamesItsRequest) {
  if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
  TestDatabase db("visit_refused");
  db.RunFile(SAMPLES_FOLDER "/vyas/db/tvisit.sql");
  // Only the Agent column changes character set, so the Chinese agent is refused even after
  // conversion and every request fails the same way.
  db.Run("alter table tvisit modify Agent varchar(512) character set latin1 not null default ''");
  LiveRoot root(VisitKeys(TestDatabase::ServerText(), db.name()));
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  // 200 letters after a 14-byte path, longer than the 100 bytes the log keeps.
  const std::string longQuery = "/index.html?q=" + std::string(200, 'a');
  for (const std::string& target : {std::string("/index.html?x=1"), longQuery}) {
    const std::string response = Fetch(root.port(), "GET " + target + " HTTP/1.1\r\nHost: t\r\nUser-Agent: 中文\r\n\r\n");
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << target;
  }
  Server()->Stop();
  // Both rows were refused, so the table stays empty.
  EXPECT_TRUE(db.Rows("select ID from tvisit").empty());
  const std::string log = DailyLogs(root);
  EXPECT_NE(log.find("] <error> visit row not written (1 since the start): Incorrect string value"), std::string::npos)
      << log;
  EXPECT_NE(log.find(" (GET /index.html?x=1 from 127.0.0.1)"), std::string::npos) << log;
  // The first 100 bytes, "/index.html?q=" and 86 letters, followed by "...".
  EXPECT_NE(log.find(" (GET " + longQuery.substr(0, 100) + "... from 127.0.0.1)"), std::string::npos) << log;
}

TEST(ServerEvents, ErrorsGoToTheDailyLog) {
  LiveRoot root;
  Server()->Init(root.path().c_str(), 1);
  ASSERT_EQ(Server()->Start(), 1);
  // A path that climbs above the root through "/../" must be logged as an error.
  Fetch(root.port(), "GET /../etc/passwd HTTP/1.1\r\nHost: t\r\n\r\n");
  Server()->Stop();
  platform::SystemTime now = platform::LocalNow();
  char name[32];
  // "logs/VYAS", eight date digits and ".log" make 21 bytes, well inside the buffer; the name
  // follows the local date, not UTC.
  std::snprintf(name, sizeof name, "logs/VYAS%04d%02d%02d.log", now.year, now.month, now.day);
  const std::string text = ReadWholeFile(root / name);
  EXPECT_NE(text.find("] <error> convert to file path failed."), std::string::npos) << text;
}

}  // namespace
