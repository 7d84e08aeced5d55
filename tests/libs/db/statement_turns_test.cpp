// One statement's rows at a time: while they come, no other statement on the connection
// reaches the server, and the rows, and every statement after them, stay whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/libs/db/db_test_support.h"

using namespace db_test;

namespace {

const std::string kPrepareOutOfSync = "failed to prepare mysql statement:CR_COMMANDS_OUT_OF_SYNC";

class TurnsOnServer : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (connection_) {
      Run("CREATE TABLE notes (id INT PRIMARY KEY, body VARCHAR(20))");
      Run("INSERT INTO notes SELECT seq, CONCAT('note ', seq) FROM seq_1_to_20");
    }
  }
  static std::vector<std::string> AllIds() {
    std::vector<std::string> ids;
    for (int id = 1; id <= 20; ++id) ids.push_back(std::to_string(id));
    return ids;
  }
};

// Preparing, or executing, another statement while a query's rows come once let the client
// read those rows as the other statement's answers: rows went missing, and a statement the
// page was told had failed ran later in place of another.
TEST_F(TurnsOnServer, WhileRowsComeNoOtherStatementIsSent) {
  sobject<IStatementImpl> earlier = Prepared("INSERT INTO notes VALUES (99, 'ninety-nine')");
  sobject<IStatementImpl> other = NewStatement();
  sobject<IStatementImpl> walk = Prepared("SELECT id FROM notes ORDER BY id");
  walk->Exec();
  const struct {
    const char* what;
    std::function<void()> call;
    int32_t code;
    std::string message;
  } intruders[] = {
      {"a prepare", [&] { other->Prepare(connection_.get(), "DELETE FROM notes WHERE id = 20"); }, 2014,
       kPrepareOutOfSync},
      {"the same prepare again", [&] { other->Prepare(connection_.get(), "DELETE FROM notes WHERE id = 20"); }, 2014,
       kPrepareOutOfSync},
      {"executing a statement prepared before", [&] { earlier->Exec(); }, 1, kRowsPendingText},
      {"preparing that statement anew",
       [&] { earlier->Prepare(connection_.get(), "INSERT INTO notes VALUES (98, '')"); }, 2014, kPrepareOutOfSync},
      {"a lookup in a statement of its own",
       [&] { NewStatement()->Prepare(connection_.get(), "SELECT body FROM notes WHERE id = 2"); }, 2014,
       kPrepareOutOfSync},
      {"listing the tables", [&] { sobject<IArray> tables(connection_->ListTables()); }, 1, kRowsPendingText},
  };
  std::vector<std::string> ids;
  while (walk->MoveNext()) {
    ids.push_back(Column(walk.get(), 0));
    if (ids.size() != 1) continue;
    for (const auto& intruder : intruders) {
      const Failure failure = FailureOf(intruder.call);
      EXPECT_EQ(failure.code, intruder.code) << intruder.what;
      EXPECT_EQ(failure.message, intruder.message) << intruder.what;
    }
  }
  EXPECT_EQ(ids, AllIds());
  // Nothing that was refused ran, and the next statements get their own answers.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM notes"), "20");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(id) FROM notes WHERE id IN (20, 98, 99)"), "20");
  other->Prepare(connection_.get(), "DELETE FROM notes WHERE id = 20");
  other->Exec();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM notes"), "19");
  EXPECT_EQ(ErrorOf([&] { earlier->Exec(); }), "statement not prepared");
}

// The statement whose rows come may be executed, prepared or dropped before they end; the
// connection is then free, and a statement whose close waited for the rows works again.
TEST_F(TurnsOnServer, TheRowsOwnStatementMayLeaveThemUnread) {
  const std::vector<std::pair<const char*, std::function<void(sobject<IStatementImpl>&)>>> leavings = {
      {"executed again", [](sobject<IStatementImpl>& s) { s->Exec(); }},
      {"prepared anew", [&](sobject<IStatementImpl>& s) { s->Prepare(connection_.get(), "SELECT 1"); }},
      {"dropped", [](sobject<IStatementImpl>& s) { s.Reset(); }},
  };
  for (const auto& [what, leave] : leavings) {
    sobject<IStatementImpl> waiting = Prepared("SELECT 1");
    sobject<IStatementImpl> walk = Prepared("SELECT id FROM notes ORDER BY id");
    walk->Exec();
    ASSERT_TRUE(walk->MoveNext()) << what;
    EXPECT_EQ(ErrorOf([&] { waiting->Prepare(connection_.get(), "SELECT 2"); }), kPrepareOutOfSync) << what;
    leave(walk);
    // Executed again, it walks its new rows from the first.
    std::vector<std::string> ids;
    while (walk && walk->MoveNext()) ids.push_back(Column(walk.get(), 0));
    EXPECT_EQ(ids, walk && std::string(what) == "executed again" ? AllIds() : std::vector<std::string>{}) << what;
    waiting->Prepare(connection_.get(), "SELECT 2");
    waiting->Exec();
    ASSERT_TRUE(waiting->MoveNext()) << what;
    EXPECT_EQ(Column(waiting.get(), 0), "2") << what;
    EXPECT_FALSE(waiting->MoveNext()) << what;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM notes"), "20") << what;
  }
}

}  // namespace
