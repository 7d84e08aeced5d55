// vyas with its visit database, and a page's database, on a MariaDB server of the test's own
// that the test freezes (SIGSTOP): answers keep their time, every visit ends stored or
// counted in the daily log (never both), and a page waiting on the frozen server ends at its
// time limit.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/server/live_server.h"
#include "tests/server/test_database.h"
#include "tests/server/vyas_process.h"
#include "tests/support/own_database_server.h"

namespace {

using http_test::BodyOf;
using server_test::DatabaseServer;
using server_test::Fetch;
using server_test::FreePort;
using test_support::OwnDatabaseServer;
using server_test::RootFolder;
using server_test::StatusLine;
using server_test::TestDatabase;
using server_test::VyasProcess;

// The sum of the counts the lines give after `before`, up to the next space.
int64_t CountsAfter(const std::string& text, const std::string& before) {
  int64_t sum = 0;
  for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    sum += std::atoll(text.c_str() + at + before.size());
  }
  return sum;
}

class FrozenDatabase : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null") == 0) {
      server_ = new OwnDatabaseServer;
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "MariaDB is not installed";
    ASSERT_TRUE(server_->running()) << server_->log();
  }

  static DatabaseServer Address() {
    return {OwnDatabaseServer::kHost, server_->port(), OwnDatabaseServer::kUser, OwnDatabaseServer::kPassword};
  }
  std::string Account(const DatabaseServer& server) {
    return "user:\"" + server.user + "\" password:\"" + server.password + "\"";
  }

  static OwnDatabaseServer* server_;
};

OwnDatabaseServer* FrozenDatabase::server_ = nullptr;

// A visit database that stalls once held every answer for the whole stall.
TEST_F(FrozenDatabase, AnswersKeepTheirTimeAndEveryVisitIsStoredOrCounted) {
  const DatabaseServer server = Address();
  TestDatabase db("visit_stall", server);
  db.RunFile(SAMPLES_FOLDER "/vyas/db/tvisit.sql");
  RootFolder root;
  const int port = FreePort();
  // A small queue, so that the stall also fills it.
  root.WriteConfig("config {\n server { port:" + std::to_string(port) +
                   " logvisit:1 visitqueuelimit:100 visitdb { server:\"" + server.Text() + "\" db:" + db.name() + " " +
                   Account(server) + " } }\n vd { path:" + (root / "www") +
                   " files { 1:html } defaultfiles { 1:index.html } }\n}\n");
  root.Write("www/index.html", "<p>home</p>");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();

  // One client asks every 20 ms: 2 s before the stall, 20 s frozen, 2 s after.
  constexpr int64_t kStallStartMs = 2000, kStallEndMs = 22000, kLoadEndMs = 24000;
  const int64_t start = platform::MonotonicMs();
  int sent = 0;
  int64_t slowestInStall = 0;
  bool frozen = false, thawed = false;
  for (int64_t now = start; now - start < kLoadEndMs; now = platform::MonotonicMs()) {
    if (!frozen && now - start >= kStallStartMs) {
      server_->Freeze();
      frozen = true;
    }
    if (frozen && !thawed && now - start >= kStallEndMs) {
      server_->Thaw();
      thawed = true;
    }
    const std::string response = Fetch(port, http_test::Get("/index.html?n=" + std::to_string(sent)));
    const int64_t took = platform::MonotonicMs() - now;
    ASSERT_EQ(StatusLine(response), "HTTP/1.1 200 OK") << sent;
    ++sent;
    if (frozen && !thawed) slowestInStall = std::max(slowestInStall, took);
    const int64_t next = start + sent * 20;
    const int64_t wait = next - platform::MonotonicMs();
    if (wait > 0) usleep(static_cast<useconds_t>(wait * 1000));
  }
  server_->Thaw();
  EXPECT_LT(slowestInStall, (kStallEndMs - kStallStartMs) / 4) << "an answer waited for the frozen database";

  // The stop stores or counts what is still queued.
  vyas.Signal(SIGTERM);
  ASSERT_EQ(vyas.Wait(), 0) << vyas.err();
  const std::string log = root.FilesText("logs");
  const auto rows = db.Rows("select Url from tvisit");
  std::set<std::string> stored;
  for (const auto& row : rows) stored.insert(row[0]);
  EXPECT_EQ(stored.size(), rows.size()) << "a visit stored twice";
  for (const std::string& url : stored) {
    EXPECT_EQ(url.rfind("/index.html?n=", 0), 0u) << url;
    EXPECT_LT(std::atoi(url.c_str() + 14), sent) << url;
  }
  const int64_t dropped = CountsAfter(log, "the visit queue was full, ");
  EXPECT_GT(dropped, 0) << "the stall filled the queue";
  EXPECT_EQ(static_cast<int64_t>(rows.size()) + dropped, sent) << log;
  EXPECT_EQ(log.find("visit row not written"), std::string::npos) << log;
  EXPECT_EQ(log.find("perhaps not written"), std::string::npos) << log;
}

// Past its time limit a page once waited for the database to answer, however long.
TEST_F(FrozenDatabase, APageWaitingOnTheFrozenServerEndsAtItsTimeLimit) {
  const DatabaseServer server = Address();
  TestDatabase db("frozen_page", server);
  RootFolder root;
  const int port = FreePort();
  root.WriteConfig("config {\n server { port:" + std::to_string(port) + " pagetimeout:2 }\n vd { path:" +
                   (root / "www") + " files { 1:vyh } serveraddr:\"" + server.Text() + "\" database:" + db.name() +
                   " dbuser:\"" + server.user + "\" dbpass:\"" + server.password + "\" }\n}\n");
  root.Write("www/sleep.vyh",
             "@{ var s = statement.Create(); s.Prepare(session.Connection, \"SELECT SLEEP(4) AS slept\"); s.Exec();\n"
             "echo(\"slept\"); }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();

  std::atomic<bool> answered{false};
  std::string response;
  std::thread client([&] {
    response = Fetch(port, http_test::Get("/sleep.vyh"));
    answered = true;
  });
  const auto sleeping = [&] {
    return db.Rows("select count(*) from information_schema.PROCESSLIST where INFO like 'SELECT SLEEP(4)%'")[0][0];
  };
  for (int i = 0; i < 500 && sleeping() == "0" && !answered; ++i) usleep(10000);
  server_->Freeze();
  for (int i = 0; i < 300 && !answered; ++i) usleep(100000);
  const bool answeredWhileFrozen = answered;
  server_->Thaw();
  client.join();
  EXPECT_TRUE(answeredWhileFrozen);
  EXPECT_NE(BodyOf(response).find("page time limit exceeded"), std::string::npos) << BodyOf(response);
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
