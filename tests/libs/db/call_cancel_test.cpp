// Calls the client gives up on end on the server too: past the read timeout or the page's
// deadline the statement is killed where it runs and the call fails naming why; a lock wait
// fails with its own error first. A connection whose state is unknown after a failure is
// closed, and says so to every later call.
#include <gtest/gtest.h>
#include <mysql.h>
#include <unistd.h>

#include <string>

#include "libs/db/call_watch.h"
#include "platform/clock.h"
#include "tests/libs/db/db_test_support.h"

using namespace db_test;

namespace {

class CancelOnServer : public DbTest {
 protected:
  sobject<IConnectionImpl> Opened(int32_t readSeconds) {
    sobject<IConnectionImpl> c = ConnectionToServer(database_);
    c->SetTimeouts(5, readSeconds, readSeconds);
    c->Open();
    return c;
  }
  // Statements of the test's other connections that still run on the server and hold the text.
  std::string Running(const std::string& text) {
    return Scalar(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND DB = DATABASE() "
        "AND INFO LIKE '%" +
        text + "%'");
  }
  // The server may answer a killed call a moment before the statement leaves its list; a
  // statement that runs on would stay there for its full 20 s.
  bool GoneSoon(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Running(text) == "0") return true;
      usleep(50000);
    }
    return false;
  }
  std::string FirstColumn(IConnectionImpl* c, const std::string& sql) {
    sobject<IStatementImpl> s = Prepared(sql, c);
    s->Exec();
    return s->MoveNext() ? Column(s.get(), 0) : "(no row)";
  }
};

// Once the client gave up at its read timeout and the statement ran on.
TEST_F(CancelOnServer, ACallPastTheReadTimeoutIsKilledWhereItRuns) {
  Run("CREATE TABLE t (v INT)");
  Run("INSERT INTO t VALUES (1), (2), (3)");
  sobject<IConnectionImpl> c = Opened(1);
  const struct {
    const char* what;
    std::string sql;
  } cases[] = {
      {"an execution", "UPDATE t SET v = SLEEP(20) WHERE v = 1"},
      {"the first row", "SELECT SLEEP(20)"},
      {"a later row", "SELECT v, SLEEP(IF(v = 2, 20, 0)) FROM t ORDER BY v"},
  };
  for (const auto& c_ : cases) {
    sobject<IStatementImpl> s = Prepared(c_.sql, c.get());
    const Failure failure = FailureOf([&] {
      s->Exec();
      while (s->MoveNext()) {
      }
    });
    EXPECT_EQ(failure.message,
              "statement cancelled: no answer within the read timeout of 1 s (Query execution was interrupted)")
        << c_.what;
    EXPECT_TRUE(GoneSoon("SLEEP(")) << c_.what;
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(v ORDER BY v) FROM t"), "1,2,3") << c_.what;
    // The connection goes on.
    EXPECT_EQ(FirstColumn(c.get(), "SELECT 7"), "7") << c_.what;
  }
}

// A row lock held by another transaction: the wait ends on the server, before the read
// timeout, with MariaDB's own error, and the change never comes to be.
TEST_F(CancelOnServer, ALockWaitFailsWithItsOwnErrorBeforeTheReadTimeout) {
  Run("CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
  Run("INSERT INTO t VALUES (1, 10), (2, 10)");
  sobject<IConnectionImpl> holder = Opened(30);
  Prepared("START TRANSACTION", holder.get())->Exec();
  Prepared("UPDATE t SET v = v + 1 WHERE id = 2", holder.get())->Exec();
  sobject<IConnectionImpl> waiter = Opened(3);
  EXPECT_EQ(FirstColumn(waiter.get(), "SELECT @@innodb_lock_wait_timeout"), "1");
  sobject<IStatementImpl> update = Prepared("UPDATE t SET v = v + 1000 WHERE id = 2", waiter.get());
  EXPECT_EQ(ErrorOf([&] { update->Exec(); }), "Lock wait timeout exceeded; try restarting transaction");
  Prepared("COMMIT", holder.get())->Exec();
  EXPECT_EQ(Scalar("SELECT v FROM t WHERE id = 2"), "11");
  EXPECT_EQ(waiter->IsOpen(), 1);
}

// A page's deadline ends its call, a call that begins after it too, and the statement with it.
TEST_F(CancelOnServer, APagesDeadlineEndsItsCallsOnTheServer) {
  sobject<IConnectionImpl> c = Opened(30);
  const int64_t before = BindCallDeadline(platform::MonotonicMs() + 1000);
  sobject<IStatementImpl> s = Prepared("SELECT SLEEP(20)", c.get());
  const Failure waiting = FailureOf([&] {
    s->Exec();
    s->MoveNext();
  });
  const Failure after = FailureOf([&] { s->Exec(); });
  BindCallDeadline(before);
  EXPECT_EQ(waiting.message, "page time limit exceeded");
  EXPECT_EQ(after.message, "page time limit exceeded");
  EXPECT_TRUE(GoneSoon("SLEEP("));
  s.Reset();  // reads what is left of its answer
  EXPECT_EQ(FirstColumn(c.get(), "SELECT 8"), "8");
}

// A connection the server ended while the client waited: the client cannot know where the
// protocol stands, so the connection is closed and later calls say why, until it is opened
// again.
TEST_F(CancelOnServer, AConnectionLeftInAnUnknownStateIsClosedAndSaysWhy) {
  sobject<IConnectionImpl> c = Opened(30);
  sobject<IStatementImpl> s = Prepared("SELECT SLEEP(20)", c.get());
  sobject<IStatementImpl> kill =
      Prepared("KILL CONNECTION " + std::to_string(mysql_thread_id(c->Handle())), connection_.get());
  kill->Exec();
  const Failure exec = FailureOf([&] { s->Exec(); });
  EXPECT_EQ(exec.code, 1);
  EXPECT_NE(exec.message, "");
  EXPECT_EQ(c->IsOpen(), 0);
  const std::string closed = "connection closed after an error: " + exec.message;
  EXPECT_EQ(ErrorOf([&] { s->Exec(); }), closed);
  EXPECT_EQ(ErrorOf([&] { s->MoveNext(); }), closed);
  EXPECT_EQ(ErrorOf([&] { Prepared("SELECT 1", c.get()); }), closed);
  EXPECT_EQ(ErrorOf([&] { sobject<IArray> tables(c->ListTables()); }), closed);
  c->Open();
  EXPECT_EQ(FirstColumn(c.get(), "SELECT 9"), "9");
}

}  // namespace
