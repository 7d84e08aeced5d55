// When a visit is written, and what a failed write leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/script_object_impl.h"
#include "http/socket_request.h"
#include "platform/trace.h"
#include "server/server_state.h"
#include "server/visit_log.h"
#include "tests/server/server_fixture.h"
#include "tests/server/test_database.h"

namespace {

// Counts the connections asked for and makes none.
class CountingDb : public vydb {
 public:
  // Counts each call and returns nullptr, so no connection ever exists; the test reads connections
  // to learn whether LogVisit asked at all.
  IScriptObject* CreateConnection() override {
    ++connections;
    return nullptr;
  }
  IScriptObject* CreateStatement() override { return nullptr; }
  int connections = 0;
};

// Hands out what cannot serve as a connection or statement: nothing (memory ran out), or
// an object of another kind.
class UnusableDb : public vydb {
 public:
  explicit UnusableDb(bool plainObjects) : plainObjects_(plainObjects) {}
  IScriptObject* CreateConnection() override { return Made(); }
  IScriptObject* CreateStatement() override { return Made(); }

 private:
  // plainObjects_ picks the failure: true gives an object that is no connection or statement,
  // false gives nullptr as if memory ran out.
  IScriptObject* Made() { return plainObjects_ ? new IScriptObjectImpl : nullptr; }
  bool plainObjects_;
};

class VisitWrites : public testing::Test {
 protected:
  void SetUp() override {
    // Trace lines land in lines_ so a test can check what a failed write traced.
    platform::SetTraceSink([this](const std::string& line) { lines_.push_back(line); });
  }
  // The visit writer is stopped before the sink is removed, so nothing it still traces comes
  // after; db is cleared because tests store the address of their own local vydb there.
  void TearDown() override {
    StopVisitLog();
    platform::SetTraceSink(nullptr);
    Roots().db = nullptr;
  }
  // An ASSERT inside a helper ends only the helper, so a failed load lets the calling test go on.
  void Load(const std::string& keys) {
    root_.WriteConfig("config { server { " + keys + " } }");
    ASSERT_TRUE(root_.Load());
  }
  VisitRecord Visit() {
    CSocketRequest request;
    request.SetMethod("GET");
    request.SetClient("127.0.0.1", 5000);
    return VisitOf(&request, "visit");
  }

  server_test::TestRoot root_;
  std::vector<std::string> lines_;
};

TEST_F(VisitWrites, OnlyWithVisitLoggingOnAndVyDbLoaded) {
  CountingDb db;
  Roots().db = &db;
  Load("logvisit:0 visitdb { server:127.0.0.1 db:v user:u password:p }");
  LogVisit(Visit());
  // Stopping handles the queued visit before the next Load changes the configuration.
  StopVisitLog();
  EXPECT_EQ(db.connections, 0) << "logvisit 0 makes no connection";
  // With no vydb and logging on, not even a failure may be traced.
  Roots().db = nullptr;
  Load("logvisit:1 visitdb { server:127.0.0.1 db:v user:u password:p }");
  LogVisit(Visit());
  StopVisitLog();
  EXPECT_TRUE(lines_.empty()) << "without VyDB nothing is tried";
}

TEST_F(VisitWrites, AConnectionThatCannotBeMadeIsTracedAndTheRequestGoesOn) {
  Load("logvisit:1 visitdb { server:127.0.0.1 db:v user:u password:p }");
  // Both ways of failing must give the same single trace line.
  for (bool plainObjects : {false, true}) {
    UnusableDb db(plainObjects);
    Roots().db = &db;
    // Cleared each round so the count covers only that round's visit.
    lines_.clear();
    LogVisit(Visit());
    StopVisitLog();  // the writer stores or counts what is queued
    ASSERT_EQ(lines_.size(), 1u) << plainObjects;
    EXPECT_EQ(lines_[0], "====> log visit failed:cannot create a connection") << plainObjects;
  }
}

TEST_F(VisitWrites, AnUnreachableDatabaseIsTracedAndTheRequestGoesOn) {
  // A real database client, aimed at port 1 of this machine, where the test expects no database to
  // answer.
  Roots().db = server_test::TestDatabase::Root();
  Load("logvisit:1 visitdb { server:\"127.0.0.1:1\" db:v user:u password:secret-pw }");
  LogVisit(Visit());
  StopVisitLog();
  std::string all;
  for (const std::string& line : lines_) all += line + "\n";
  // rfind at position 0 checks that the traced text starts with the failure prefix.
  EXPECT_EQ(all.rfind("====> log visit failed:", 0), 0u) << all;
  // The password from the keys must appear in no trace line.
  EXPECT_EQ(all.find("secret-pw"), std::string::npos) << all;
}

}  // namespace
