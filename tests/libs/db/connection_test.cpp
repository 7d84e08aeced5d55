/*
 * Tests the script-visible Connection object in two layers. Without a server: its defaults, how
 * property writes from scripts are converted or ignored, and the messages given when it is used
 * before opening, built without its list library, or pointed at a closed or silent port. Against a
 * test MariaDB server: open and close traces, the read timeout, the session character set, lists
 * of tables, databases and fields, use from several threads, and the last insert id.
 * ConnectionOnServer tests use the DbTest fixture's database_ and shared connection_. One test
 * starts a server of its own because it changes a global server setting.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/libs/db/db_test_support.h"
#include "tests/support/own_database_server.h"

using namespace db_test;

namespace {

TEST(Connection, NewConnectionsHoldTheDefaults) {
  sobject<IConnectionImpl> c = NewConnection();
  EXPECT_STREQ(c->GetTypeName(), "Connection");
  // The four kind flags sum to 1, so the object reports exactly one kind; the test does not fix
  // which one.
  EXPECT_EQ(c->IsObject() + c->IsUserObject() + c->IsCollection() + c->IsEnumable(), 1);
  EXPECT_EQ(Text(GetProperty(c.get(), "Server")), "127.0.0.1");
  EXPECT_EQ(Text(GetProperty(c.get(), "Database")), "mysql");
  EXPECT_EQ(Text(GetProperty(c.get(), "User")), "root");
  // An unset password reads as a null string, not as empty text.
  EXPECT_EQ(GetProperty(c.get(), "Password").s, nullptr);
  EXPECT_EQ(c->GetPassword(), nullptr);
  const VmDataImpl port = GetProperty(c.get(), "Port");
  EXPECT_EQ(port.type, VT_INT);
  EXPECT_EQ(port.i, 3306);
  EXPECT_EQ(GetProperty(c.get(), "ConnectTimeout").i, 5);
  EXPECT_EQ(GetProperty(c.get(), "ReadTimeout").i, 30);
  EXPECT_EQ(GetProperty(c.get(), "WriteTimeout").i, 30);
  EXPECT_EQ(c->IsOpen(), 0);
  // "Create" on the registered object gives another connection with the defaults.
  c->SetUser("someone");
  // The user changed on c does not carry over: Create builds a fresh connection with the default
  // user root.
  VmDataImpl made = CallMethod(c.get(), "Create");
  ASSERT_NE(made.o, c.get());
  EXPECT_EQ(Text(GetProperty(made.o, "User")), "root");
}

TEST(Connection, ScriptWritesConvertAndUnknownNamesAreIgnoredOrRefused) {
  sobject<IConnectionImpl> c = NewConnection();
  // Script writes are converted to the property's type. "3307" becomes 3307, and 3308.9 is cut to
  // 3308, not rounded up. The int 42 becomes the server text "42". Empty text stores a null
  // database.
  c->SetProp("Port", Str("3307"));
  EXPECT_EQ(GetProperty(c.get(), "Port").i, 3307);
  c->SetProp("Port", VmDouble(3308.9));
  EXPECT_EQ(GetProperty(c.get(), "Port").i, 3308);
  c->SetProp("Server", VmInt(42));
  EXPECT_EQ(TextOf(c->GetServer()), std::string("42"));
  c->SetProp("Database", Str(""));
  EXPECT_EQ(c->GetDatabase(), nullptr) << "empty text stores none";
  // The Charset write is accepted without error, yet reading Charset fails. A write with a null
  // name is ignored as well.
  c->SetProp("Charset", Str("utf8"));
  c->SetProp(nullptr, VmInt(1));
  c->SetProp("LastInsertID", VmInt(5));  // read-only: ignored
  EXPECT_EQ(ErrorOf([&] { GetProperty(c.get(), "Charset"); }), "Connection.Charset not implement!");
  // Property names are case-sensitive, IsOpen cannot be called from a script, and ListFields
  // called by name needs its table argument.
  EXPECT_EQ(ErrorOf([&] { GetProperty(c.get(), "port"); }), "Connection.port not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(c.get(), "IsOpen"); }), "Connection.IsOpen() not implement!");
  EXPECT_EQ(ErrorOf([&] { CallMethod(c.get(), "ListFields"); }), "missing arg");
  EXPECT_EQ(ErrorOf([&] { c->Call(nullptr, nullptr, 0, nullptr); }), "Connection.(null)() not implement!");
}

// Nothing is there to touch before an open: each use fails with a message.
TEST(Connection, UseBeforeOpeningFails) {
  sobject<IConnectionImpl> c = NewConnection();
  // Listing, reading the last id and preparing a statement on this connection must each fail with
  // "connection not open", whether reached directly or by property.
  const std::vector<std::pair<const char*, std::function<void()>>> uses = {
      {"ListTables", [&] { c->ListTables(); }},
      {"ListDatabases", [&] { c->ListDatabases(); }},
      {"ListFields", [&] { c->ListFields("t"); }},
      {"GetLastInsertID", [&] { c->GetLastInsertID(); }},
      {"LastInsertID", [&] { GetProperty(c.get(), "LastInsertID"); }},
      {"Prepare", [&] { NewStatement()->Prepare(c.get(), "SELECT 1"); }},
  };
  for (const auto& [name, use] : uses) EXPECT_EQ(ErrorOf(use), "connection not open") << name;
  TraceLines traces;
  CallMethod(c.get(), "Close");
  // Close on a connection never opened must leave the collected trace lines empty.
  EXPECT_TRUE(traces.lines().empty()) << "closing what is not open writes nothing";
}

TEST(Connection, ListsWithoutVybaseFailWithAMessage) {
  // Built with a null in place of the list library, so each list call fails with "vybase not
  // loaded", whether made directly or by name.
  sobject<IConnectionImpl> c(new IConnectionImpl(nullptr));
  EXPECT_EQ(ErrorOf([&] { c->ListTables(); }), "vybase not loaded");
  EXPECT_EQ(ErrorOf([&] { CallMethod(c.get(), "ListDatabases"); }), "vybase not loaded");
  EXPECT_EQ(ErrorOf([&] { CallMethod(c.get(), "ListFields", {Str("t")}); }), "vybase not loaded");
}

TEST(Connection, FailingOpenThrowsTracesAndStaysClosed) {
  sobject<IConnectionImpl> c = NewConnection();
  // A password is set so the trace can be checked to print "***" in its place.
  c->SetPassword("hush-hush");
  c->SetProp("Port", VmInt(1));  // nothing listens on a port below 1024 here
  TraceLines traces;
  const Failure failure = FailureOf([&] { CallMethod(c.get(), "Open"); });
  EXPECT_EQ(failure.code, 1);
  EXPECT_EQ(failure.message, "connection to db failed");
  EXPECT_EQ(c->IsOpen(), 0);
  EXPECT_EQ(traces.Joined(),
            "Connecting to :127.0.0.1 db:mysql user:root pwd:***\n"
            "Connect to :127.0.0.1 db:mysql failed!!\n");
}

// A server that accepts but never speaks: the connect timeout ends the wait.
// A server that accepts and never greets must not hold Open forever.
TEST(Connection, ASilentServerFailsInsteadOfHanging) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The zeroed address has port 0, so bind lets the system pick a free port, and getsockname reads
  // back which one. The kernel completes connects into the backlog of 4 without accept ever being
  // called, so the client waits for a greeting that never comes.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t size = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  sobject<IConnectionImpl> c = NewConnection();
  c->SetProp("Port", VmInt(ntohs(address.sin_port)));
  for (int seconds : {1, 5}) {  // one short setting, then the default
    c->SetProp("ConnectTimeout", VmInt(seconds));
    // Open must fail with the usual message under both timeouts instead of blocking.
    EXPECT_EQ(ErrorOf([&] { c->Open(); }), "connection to db failed");
  }
  close(listener);
}

class ConnectionOnServer : public DbTest {};

TEST_F(ConnectionOnServer, OpenTracesWithoutThePasswordAndReopeningClosesFirst) {
  sobject<IConnectionImpl> c = ConnectionToServer(database_);
  TraceLines traces;
  // Open called directly returns 0; called by name it gives the int 1, and so does Close.
  EXPECT_EQ(c->Open(), 0);
  EXPECT_EQ(c->IsOpen(), 1);
  // Opening an open connection traces a close before connecting again. The second Close adds no
  // trace, which is why only two "closed" lines are expected.
  EXPECT_EQ(CallMethod(c.get(), "Open").i, 1);
  EXPECT_EQ(CallMethod(c.get(), "Close").i, 1);
  EXPECT_EQ(c->IsOpen(), 0);
  CallMethod(c.get(), "Close");
  const std::string connecting = "Connecting to :" + TestServer()->host + " db:" + database_ + " user:" +
                                 TestServer()->user + " pwd:***";
  const std::string ok = "Connect to db " + database_ + " ok!";
  const std::string closed = "``````connection db closed````";
  EXPECT_EQ(traces.lines(), (std::vector<std::string>{connecting, ok, closed, connecting, ok, closed}));
  // The password text must not appear anywhere in the traces.
  EXPECT_EQ(traces.Joined().find(TestServer()->password), std::string::npos);
}

// A query the server takes longer to answer than the read timeout ends the wait.
TEST_F(ConnectionOnServer, AnAnswerThatDoesNotComeEndsAtTheReadTimeout) {
  sobject<IConnectionImpl> c = ConnectionToServer(database_);
  // The timeouts are cut to 1 s, so the 20 s sleep outlasts the read timeout.
  c->SetTimeouts(5, 1, 1);
  c->Open();
  sobject<IStatementImpl> s = NewStatement();
  s->Prepare(c.get(), "SELECT SLEEP(20)");
  // Without the timeout the sleep would end normally after 20 s and the query succeed.
  const Failure failure = FailureOf([&] {
    s->Exec();
    s->MoveNext();
  });
  EXPECT_EQ(failure.code, 1);
  EXPECT_NE(failure.message, "");
}

TEST_F(ConnectionOnServer, TheSessionSpeaksGbk) {
  // These are read through the fixture's shared connection, so they are that connection's session
  // values.
  EXPECT_EQ(Scalar("SELECT @@character_set_client"), "gbk");
  EXPECT_EQ(Scalar("SELECT @@character_set_results"), "gbk");
  EXPECT_EQ(Scalar("SELECT @@net_read_timeout"), "30") << "the client's read timeout";
}

// The server runs init_connect for users without the admin right; when it fails, the
// connection is cut after the handshake, so the character-set statement is what fails.
// init_connect is global: set on the server the other tests share, it would cut their
// connections too, so this runs on a server of its own.
TEST(ConnectionOnOwnServer, AFailedCharacterSetStatementLeavesTheConnectionOpen) {
  // Skipped where no shared test server is set up, since the server of its own needs the same
  // MariaDB install.
  if (!TestServer()) GTEST_SKIP() << "no test server: MariaDB is not set up here";
  const test_support::OwnDatabaseServer server;
  ASSERT_TRUE(server.running()) << server.log();
  const auto connect = [&](const char* user, const char* password) {
    sobject<IConnectionImpl> c = NewConnection();
    c->SetServer(test_support::OwnDatabaseServer::kHost);
    c->SetProp("Port", VmInt(server.port()));
    c->SetUser(user);
    c->SetPassword(password);
    c->SetDatabase("mysql");
    return c;
  };
  sobject<IConnectionImpl> admin = connect(test_support::OwnDatabaseServer::kUser,
                                           test_support::OwnDatabaseServer::kPassword);
  ASSERT_EQ(FailureOf([&] { admin->Open(); }).message, "");
  for (const char* sql : {"CREATE USER 'plain'@'localhost' IDENTIFIED BY 'pw'",
                          "CREATE USER 'plain'@'127.0.0.1' IDENTIFIED BY 'pw'",
                          "GRANT SELECT ON mysql.* TO 'plain'@'localhost', 'plain'@'127.0.0.1'",
                          "SET GLOBAL init_connect = 'SELECT * FROM nowhere.nothing'"}) {
    sobject<IStatementImpl> statement = NewStatement();
    statement->Prepare(admin.get(), sql);
    statement->Exec();
  }
  sobject<IConnectionImpl> c = connect("plain", "pw");
  // Open must not throw and returns nonzero, and the connection still reports itself open.
  const Failure failure = FailureOf([&] { EXPECT_NE(c->Open(), 0); });
  EXPECT_EQ(failure.message, "");
  EXPECT_EQ(c->IsOpen(), 1);
}

TEST_F(ConnectionOnServer, ListsTablesDatabasesAndFieldsAsClassArrays) {
  Run("CREATE TABLE people (Id INT PRIMARY KEY AUTO_INCREMENT, Name VARCHAR(20), `名字` TEXT)");
  // The doubled backtick puts a single backtick in the table name, and both ListTables and
  // ListFields must handle that name as written.
  Run("CREATE TABLE `odd``name` (x INT)");
  EXPECT_EQ(Strings(connection_->ListTables()), (std::vector<std::string>{"odd`name", "people"}));
  const std::vector<std::string> databases = Strings(connection_->ListDatabases());
  EXPECT_NE(std::find(databases.begin(), databases.end(), database_), databases.end());
  EXPECT_NE(std::find(databases.begin(), databases.end(), "mysql"), databases.end());
  EXPECT_EQ(Strings(connection_->ListFields("people")), (std::vector<std::string>{"Id", "Name", "名字"}));
  EXPECT_EQ(Strings(connection_->ListFields("odd`name")), (std::vector<std::string>{"x"}));
  // Listing the fields of a missing table gives an empty list, not an error.
  EXPECT_TRUE(Strings(connection_->ListFields("missing")).empty());

  VmDataImpl fields = CallMethod(connection_.get(), "ListFields", {Str("people")});
  ASSERT_EQ(fields.type, VT_OBJECT);
  EXPECT_EQ(GetProperty(fields.o, "Count").i, 3);
  // Arrays returned by name refuse Add from scripts, as String.Split's array does.
  EXPECT_EQ(ErrorOf([&] { CallMethod(fields.o, "Add", {VmInt(1)}); }), "array must be created");
  VmDataImpl tables = CallMethod(connection_.get(), "ListTables");
  EXPECT_EQ(GetProperty(tables.o, "Count").i, 2);
}

// Server pages use the database from several worker threads at once, each with its own
// connection.
TEST_F(ConnectionOnServer, ConnectionsWorkOnSeveralThreadsAtOnce) {
  Run("CREATE TABLE t (worker INT, n INT)");
  std::vector<std::thread> workers;
  // Each thread writes only its own slot, and all threads are joined before the slots are read, so
  // no lock is needed.
  std::vector<std::string> failures(6);
  for (int w = 0; w < 6; ++w) {
    workers.emplace_back([&, w] {
      failures[w] = ErrorOf([&] {
        sobject<IConnectionImpl> c = ConnectionToServer(database_);
        c->Open();
        for (int n = 0; n < 40; ++n) {
          sobject<IStatementImpl> s = NewStatement();
          s->Prepare(c.get(), "INSERT INTO t VALUES (?, ?)");
          s->Push(VmInt(w));
          s->Push(VmInt(n));
          s->Exec();
        }
      });
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  // 6 workers times 40 inserts gives 240 distinct (worker, n) pairs only if no insert was lost or
  // repeated.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT worker, n) FROM t"), "240");
}

TEST_F(ConnectionOnServer, LastInsertIdIsReadFreshEachTime) {
  Run("CREATE TABLE t (id BIGINT PRIMARY KEY AUTO_INCREMENT, v INT)");
  Run("INSERT INTO t (v) VALUES (?)", {VmInt(1)});
  EXPECT_EQ(connection_->GetLastInsertID(), 1);
  Run("INSERT INTO t (v) VALUES (?)", {VmInt(2)});
  const VmDataImpl id = GetProperty(connection_.get(), "LastInsertID");
  // The property comes back as VT_LONG, not VT_INT.
  EXPECT_EQ(id.type, VT_LONG);
  EXPECT_EQ(id.l, 2);
  // An explicit id of 2^40 makes the next automatic id 2^40 + 1. This shows the value is read
  // fresh after each insert and is not cut to 32 bits.
  Run("INSERT INTO t (id, v) VALUES (?, ?)", {VmLong(int64_t{1} << 40), VmInt(3)});
  Run("INSERT INTO t (v) VALUES (?)", {VmInt(4)});
  EXPECT_EQ(GetProperty(connection_.get(), "LastInsertID").l, (int64_t{1} << 40) + 1);
}

}  // namespace
