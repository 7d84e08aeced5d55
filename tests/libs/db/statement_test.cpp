/*
 * Covers the Statement class. First come checks without a server: the root class object and
 * script-call dispatch, Prepare's argument checks, errors before any prepare, and how param_item
 * picks a MySQL buffer type for each script value, including blob sizes. Then, on the test server
 * through DbTest's fresh database, come round trips of bound values, NULL versus empty text, blobs
 * at each size limit, column naming and lookup, parameter count checks, re-execution, fetches that
 * fail part way, killed or closed connections, and server error numbers. Errors are compared as
 * the code and text that FailureOf and ErrorOf extract. The seq_1_to_N tables are read but never
 * created here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/value_rules.h"
#include "libs/db/vydb_root.h"
#include "tests/libs/db/db_test_support.h"

using namespace db_test;

namespace {

// Another class that calls itself by a VyDB or VyBase type name, as a script class may.
class Impostor : public IScriptObjectImpl {
 public:
  // Keeps the pointer, not a copy, so the type text must outlive the object; every use passes a
  // literal.
  explicit Impostor(const char* type) : type_(type) {}
  const char* GetTypeName() override { return type_; }
  // This text is what a non-VyBase object binds as, checked against the binding buffer below.
  IScriptString* ToString() override { return NewTextObject("impostor"); }

 private:
  const char* type_;
};

// The root's statement answers only Create. Every other method, even an unknown one, fails with
// "Statement not created!", while a created statement reports an unknown method as not
// implemented.
TEST(Statement, TheClassObjectOnlyCreates) {
  sobject<IStatementImpl> root(static_cast<IStatementImpl*>(VydbRoot()->CreateStatement()));
  EXPECT_STREQ(root->GetTypeName(), "Statement");
  for (const char* name : {"Prepare", "Push", "Exec", "MoveNext", "Nothing"}) {
    EXPECT_EQ(ErrorOf([&] { CallMethod(root.get(), name); }), "Statement not created!") << name;
  }
  EXPECT_EQ(ErrorOf([&] { GetProperty(root.get(), "Count"); }), "null statement");
  VmDataImpl made = CallMethod(root.get(), "Create");
  auto* statement = static_cast<IStatementImpl*>(made.o);
  // Create on a created statement still makes a distinct new object.
  EXPECT_NE(CallMethod(statement, "Create").o, statement);
  EXPECT_EQ(ErrorOf([&] { CallMethod(statement, "Nothing"); }), "Statement.Nothing() not implement!");
  EXPECT_EQ(CallMethod(statement, "Push").i, 1);
}

// The cases follow the order of the checks. Fewer than two arguments gives missing arg. A first
// argument that is not an object (int, null or text) gives null connection. An object that only
// names itself Connection gives wrong datatype, so the type name alone does not pass. A real
// connection that is not open is rejected last.
TEST(Statement, PrepareChecksItsArguments) {
  sobject<IStatementImpl> s = NewStatement();
  sobject<IConnectionImpl> c = NewConnection();
  sobject<Impostor> date(new Impostor("Date"));
  sobject<Impostor> fake(new Impostor("Connection"));
  const struct {
    std::vector<VmDataImpl> args;
    const char* message;
  } cases[] = {
      {{}, "missing arg"},
      {{VmObject(c.get())}, "missing arg"},
      {{VmInt(1), Str("SELECT 1")}, "null connection"},
      {{VmNull(), Str("SELECT 1")}, "null connection"},
      {{Str("Connection"), Str("SELECT 1")}, "null connection"},
      {{VmObject(date.get()), Str("SELECT 1")}, "wrong datatype"},
      {{VmObject(fake.get()), Str("SELECT 1")}, "wrong datatype"},
      {{VmObject(c.get()), Str("SELECT 1")}, "connection not open"},
  };
  // Inside the loop c is the case, which shadows the connection c declared above.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { CallMethod(s.get(), "Prepare", c.args); }), c.message) << c.args.size();
  }
}

// Every use throws code 1 before a prepare. Only GetColumnByName says "out of bound" instead of
// "statement not prepared". The column count and column name calls do not throw and answer 0 and
// null.
TEST(Statement, NothingRunsBeforeAPrepare) {
  sobject<IStatementImpl> s = NewStatement();
  _vm_data out;
  const std::vector<std::pair<const char*, std::function<void()>>> uses = {
      {"Exec", [&] { s->Exec(); }},
      {"MoveNext", [&] { s->MoveNext(); }},
      {"GetColumn", [&] { s->GetColumn(&out, 0); }},
      {"GetColumnByName", [&] { s->GetColumnByName(&out, "id"); }},
      {"script Exec", [&] { CallMethod(s.get(), "Exec"); }},
      {"script MoveNext", [&] { CallMethod(s.get(), "MoveNext"); }},
  };
  for (const auto& [name, use] : uses) {
    const Failure failure = FailureOf(use);
    EXPECT_EQ(failure.message, name == std::string("GetColumnByName") ? "out of bound" : "statement not prepared")
        << name;
    EXPECT_EQ(failure.code, 1) << name;
  }
  EXPECT_EQ(s->GetColumnCount(), 0);
  EXPECT_EQ(s->GetColumnName(0), nullptr);
}

TEST(Statement, PushBindsEachValueByItsType) {
  sobject<IMemoryStream> stream(Base()->CreateMemoryStream());
  sobject<Impostor> other(new Impostor("Date"));  // not a VyBase date: bound by its text
  sstring empty;
  const struct {
    VmDataImpl value;
    enum_field_types type;
    bool null;
  } cases[] = {
      {VmChar(7), MYSQL_TYPE_TINY, false},
      {VmBool(true), MYSQL_TYPE_TINY, false},
      {VmInt(7), MYSQL_TYPE_LONG, false},
      {VmLong(7), MYSQL_TYPE_LONGLONG, false},
      {VmDouble(7.5), MYSQL_TYPE_DOUBLE, false},
      {Str("seven"), MYSQL_TYPE_VAR_STRING, false},
      {VmString(nullptr), MYSQL_TYPE_VAR_STRING, false},
      {VmNull(), MYSQL_TYPE_TINY, true},
      {VmObject(Base()->CreateDate()), MYSQL_TYPE_DATE, false},
      {VmObject(Base()->CreateTime()), MYSQL_TYPE_TIME, false},
      {VmObject(Base()->CreateDateTime()), MYSQL_TYPE_DATETIME, false},
      {VmObject(stream.get()), MYSQL_TYPE_TINY_BLOB, false},
      {VmObject(other.get()), MYSQL_TYPE_VAR_STRING, false},
      {VmObject(Base()->CreateArray()), MYSQL_TYPE_VAR_STRING, false},
  };
  // Char and bool share TINY. NULL binds TINY with is_null set, and a null string pointer binds as
  // a non-null VAR_STRING. VyBase dates, times and datetimes get temporal types, a stream gets a
  // blob type, and any other object, arrays included, binds as VAR_STRING text.
  for (const auto& c : cases) {
    sobject<param_item> p(new param_item(c.value));
    EXPECT_EQ(p->Binding().buffer_type, c.type) << Text(c.value);
    EXPECT_EQ(*p->Binding().is_null, c.null ? 1 : 0) << Text(c.value);
  }
  sobject<param_item> text(new param_item(Str("seven")));
  // The length counts bytes without a terminator: "seven" is 5.
  EXPECT_EQ(*text->Binding().length, 5u);
  sobject<param_item> impostor(new param_item(VmObject(other.get())));
  EXPECT_EQ(std::string(static_cast<const char*>(impostor->Binding().buffer), *impostor->Binding().length),
            "impostor");
  // A default VmDataImpl is refused by Push with code 1.
  const Failure failure = FailureOf([&] { NewStatement()->Push(VmDataImpl()); });
  EXPECT_EQ(failure.message, "internal error:wrong datatype");
  EXPECT_EQ(failure.code, 1);
}

// Each limit is inclusive: 255 stays TINY_BLOB and 256 moves to BLOB, and the same happens at
// 65536 and 16777216. The bound length is the stream size, 0 included.
TEST(Statement, StreamsBindAsTheBlobTypeOfTheirSize) {
  const struct {
    int32_t size;
    enum_field_types type;
  } cases[] = {
      {0, MYSQL_TYPE_TINY_BLOB},        {255, MYSQL_TYPE_TINY_BLOB},      {256, MYSQL_TYPE_BLOB},
      {65536, MYSQL_TYPE_BLOB},         {65537, MYSQL_TYPE_MEDIUM_BLOB},  {16777216, MYSQL_TYPE_MEDIUM_BLOB},
      {16777217, MYSQL_TYPE_LONG_BLOB},
  };
  for (const auto& c : cases) {
    sobject<IMemoryStream> stream(Base()->CreateMemoryStream());
    stream->Alloc(c.size);
    sobject<param_item> p(new param_item(VmObject(stream.get())));
    EXPECT_EQ(p->Binding().buffer_type, c.type) << c.size;
    EXPECT_EQ(*p->Binding().length, static_cast<unsigned long>(c.size));
  }
}

class StatementOnServer : public DbTest {
 protected:
  // Looks the column up by name, throwing "out of bound" when it is absent.
  static std::string Named(IStatementImpl* s, const char* name) {
    _vm_data out;
    s->GetColumnByName(&out, name);
    return Text(VmDataImpl(out));
  }
};

// Each value goes in bound and comes back as the server's text of it.
TEST_F(StatementOnServer, EveryBoundTypeRoundTrips) {
  auto date = [](int y, int m, int d) {
    IDate* o = Base()->CreateDate();
    o->SetYear(y), o->SetMonth(m), o->SetDay(d);
    return VmDataImpl(VmObject(o));
  };
  auto time = [](int h, int m, int s) {
    ITime* o = Base()->CreateTime();
    o->SetHour(h), o->SetMinute(m), o->SetSecond(s);
    return VmDataImpl(VmObject(o));
  };
  IDateTime* dt = Base()->CreateDateTime();
  VmDataImpl when(VmObject(dt));
  dt->SetYear(2014), dt->SetMonth(7), dt->SetDay(8), dt->SetHour(9), dt->SetMinute(5), dt->SetSecond(59);
  const std::string long_text(1000, 'x');
  // The INT minimum is written -2147483647 - 1 because 2147483648 alone is not an int literal. 0.1
  // + 0.2 checks that all 17 significant digits survive, DECIMAL(10,3) pads 2.5 to 2.500, and the
  // last case binds an int into a text column. The 1000-character text goes into TEXT because it
  // is longer than VARCHAR(40).
  const struct {
    const char* column;
    VmDataImpl value;
    std::string text;
  } cases[] = {
      {"TINYINT", VmChar(-5), "-5"},
      {"TINYINT", VmBool(true), "1"},
      {"INT", VmInt(-2147483647 - 1), "-2147483648"},
      {"BIGINT", VmLong(int64_t{1} << 40), "1099511627776"},
      {"DOUBLE", VmDouble(3.14159), "3.14159"},
      {"DOUBLE", VmDouble(0.1 + 0.2), "0.30000000000000004"},
      {"FLOAT", VmDouble(1.1), "1.1"},
      {"DECIMAL(10,3)", VmDouble(2.5), "2.500"},
      {"VARCHAR(40)", Str("plain text"), "plain text"},
      {"VARCHAR(40)", Str("中文 GBK 文本"), "中文 GBK 文本"},
      {"TEXT", Str(long_text.c_str()), long_text},
      {"DATE", date(2014, 7, 8), "2014-07-08"},
      {"TIME", time(23, 59, 1), "23:59:01"},
      {"DATETIME", when, "2014-07-08 09:05:59"},
      {"VARCHAR(40)", VmInt(12), "12"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own table, t0, t1 and so on, so every column type starts empty.
    const std::string table = "t" + std::to_string(n++);
    Run("CREATE TABLE " + table + " (v " + c.column + ")");
    Run("INSERT INTO " + table + " VALUES (?)", {c.value});
    EXPECT_EQ(Scalar("SELECT v FROM " + table), c.text) << c.column << " " << Text(c.value);
    // A FLOAT column holds 1.1 in single precision, which a double does not equal.
    if (std::strcmp(c.column, "FLOAT") != 0) {
      // Binding the same value in WHERE checks that it compares equal to what was stored, e.g. int
      // 12 against the text "12".
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + table + " WHERE v = ?", {c.value}), "1") << c.column;
    }
  }
}

TEST_F(StatementOnServer, NullAndEmptyTextStayApart) {
  Run("CREATE TABLE t (id INT, v VARCHAR(10))");
  // Both Str("") and a null string pointer store empty text; only VmNull stores SQL NULL.
  Run("INSERT INTO t VALUES (1, ?), (2, ?), (3, ?)", {VmNull(), Str(""), VmString(nullptr)});
  EXPECT_EQ(Query("SELECT id, v IS NULL, v FROM t ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"1", "1", ""}, {"2", "0", ""}, {"3", "0", ""}}));
  sobject<IStatementImpl> s = Prepared("SELECT v FROM t WHERE id = 1");
  s->Exec();
  ASSERT_TRUE(s->MoveNext());
  _vm_data out;
  s->GetColumn(&out, 0);
  EXPECT_EQ(out.type, VT_STRING);
  // Text() reads both as "", so only the null s pointer tells a NULL from empty text.
  EXPECT_EQ(out.s, nullptr) << "NULL reads as a string without text";
}

TEST_F(StatementOnServer, BlobsRoundTripAtEachSizeLimit) {
  Run("CREATE TABLE t (n INT, b LONGBLOB)");
  for (int32_t size : {0, 255, 256, 65536, 65537, 16777216, 16777217}) {
    sobject<IMemoryStream> stream(Base()->CreateMemoryStream());
    stream->Alloc(size);
    // A repeating a to z pattern makes the equality query compare real content, not zeros.
    for (int32_t i = 0; i < size; ++i) stream->GetData()[i] = static_cast<uint8_t>('a' + i % 26);
    Run("INSERT INTO t VALUES (?, ?)", {VmInt(size), VmObject(stream.get())});
    // The length is checked at every size, 0 included; the equality query below runs only for
    // non-empty streams.
    EXPECT_EQ(Scalar("SELECT LENGTH(b) FROM t WHERE n = ?", {VmInt(size)}), std::to_string(size));
    if (size > 0) {
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t WHERE n = ? AND b = ?", {VmInt(size), VmObject(stream.get())}), "1");
    }
  }
  // Read back as text: the whole column, past the first fetch's room.
  const std::string expected = [] {
    std::string s;
    for (int i = 0; i < 65537; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  // 65537 bytes read as one text value, checked against the same pattern.
  EXPECT_EQ(Scalar("SELECT b FROM t WHERE n = 65537"), expected);
}

TEST_F(StatementOnServer, ColumnsAreNamedInKeyOrderAndReadByPosition) {
  Run("CREATE TABLE t (Name VARCHAR(10), Id INT, `名` INT, `_x` INT)");
  Run("INSERT INTO t VALUES ('ann', 7, 8, 9)");
  sobject<IStatementImpl> s = Prepared("SELECT Name, Id, `名`, `_x`, Id AS ID FROM t");
  s->Exec();
  // Id and its alias ID count as one name, so five selected columns give four names.
  ASSERT_EQ(s->GetColumnCount(), 4) << "two columns share the name id";
  std::vector<std::string> names;
  for (int32_t i = 0; i < s->GetColumnCount(); ++i) names.push_back(TextOf(s->GetColumnName(i)));
  // Bytes from 0x80 sort before ASCII in the text order.
  EXPECT_EQ(names, (std::vector<std::string>{"名", "_x", "id", "name"}));
  EXPECT_EQ(s->GetColumnName(4), nullptr);
  ASSERT_TRUE(s->MoveNext());
  EXPECT_EQ(Column(s.get(), 0), "ann");
  EXPECT_EQ(Column(s.get(), 1), "7");
  // Positions outside the columns read as empty text rather than throwing, unlike a missing name.
  EXPECT_EQ(Column(s.get(), 9), "") << "outside the columns";
  EXPECT_EQ(Column(s.get(), -1), "");
  // Lookup by name ignores case.
  EXPECT_EQ(Named(s.get(), "ID"), "7");
  EXPECT_EQ(Named(s.get(), "NAME"), "ann");
  EXPECT_EQ(Named(s.get(), "名"), "8");
  EXPECT_EQ(ErrorOf([&] { Named(s.get(), "missing"); }), "out of bound");
  EXPECT_FALSE(s->MoveNext());
  EXPECT_EQ(Column(s.get(), 0), "") << "no current row";
}

TEST_F(StatementOnServer, StatementsWithoutRowsHaveNoColumns) {
  Run("CREATE TABLE t (v INT)");
  sobject<IStatementImpl> s = Prepared("INSERT INTO t VALUES (1)");
  s->Exec();
  EXPECT_EQ(s->GetColumnCount(), 0);
  EXPECT_FALSE(s->MoveNext());
  // Through the script call, MoveNext answers 0 instead of false.
  EXPECT_EQ(CallMethod(s.get(), "MoveNext").i, 0);
}

TEST_F(StatementOnServer, ParameterCountMustMatchBeforeAnythingIsSent) {
  Run("CREATE TABLE t (a INT, b INT)");
  sobject<IStatementImpl> s = Prepared("INSERT INTO t VALUES (?, ?)");
  s->Push(VmInt(1));
  // One value for two placeholders is refused before anything reaches the server; three for two is
  // refused the same way below.
  EXPECT_EQ(FailureOf([&] { s->Exec(); }).message, "missing mysql param");
  s->Push(VmInt(2));
  s->Push(VmInt(3));
  EXPECT_EQ(FailureOf([&] { CallMethod(s.get(), "Exec"); }).message, "missing mysql param");
  // Neither failed Exec inserted a row.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t"), "0");
  // A new prepare drops the old parameters and result.
  s->Prepare(connection_.get(), "INSERT INTO t VALUES (?, ?)");
  // One script Push call binds several values in order.
  CallMethod(s.get(), "Push", {VmInt(4), VmInt(5)});
  s->Exec();
  s->Exec();  // parameters stay bound until the next prepare
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t WHERE a = 4 AND b = 5"), "2");
}

TEST_F(StatementOnServer, ExecutingAgainReplacesTheResult) {
  Run("CREATE TABLE t (v INT)");
  Run("INSERT INTO t VALUES (1), (2), (3)");
  sobject<IStatementImpl> s = Prepared("SELECT v, v * 10 AS w FROM t WHERE v >= ? ORDER BY v");
  s->Push(VmInt(2));
  // The parameter is bound once for all three rounds, and each Exec restarts at the first row (v
  // 2, w 20). Rounds 0 and 1 leave rows unread, and the next Exec still replaces them.
  for (int round = 0; round < 3; ++round) {
    s->Exec();
    ASSERT_EQ(s->GetColumnCount(), 2);
    ASSERT_TRUE(s->MoveNext()) << round;
    EXPECT_EQ(Named(s.get(), "w"), "20");
    if (round == 2) {
      ASSERT_TRUE(s->MoveNext());
      EXPECT_EQ(Column(s.get(), 0), "3");
      EXPECT_FALSE(s->MoveNext());
    }
  }
}

// The third row fails on the server; that is an error, not the end of two rows.
TEST_F(StatementOnServer, AFetchThatFailsPartWayThrowsTheServersError) {
  // IF yields a two-row subquery from seq 3 onward, so rows 1 and 2 fetch and the third fails.
  sobject<IStatementImpl> s =
      Prepared("SELECT seq, IF(seq < 3, seq, (SELECT 1 UNION ALL SELECT 2)) AS v FROM seq_1_to_5");
  // Runs the same statement through the native MoveNext, then through the script call,
  // re-executing after the earlier failure.
  for (bool script : {false, true}) {
    s->Exec();
    ASSERT_TRUE(s->MoveNext());
    ASSERT_TRUE(s->MoveNext());
    EXPECT_EQ(Named(s.get(), "v"), "2");
    const Failure failure = FailureOf([&] { script ? (void)CallMethod(s.get(), "MoveNext") : (void)s->MoveNext(); });
    EXPECT_EQ(failure.code, 1) << script;
    EXPECT_EQ(failure.message, "Subquery returns more than 1 row") << script;
    // The rows ended with the error; asking again gives their end.
    EXPECT_FALSE(s->MoveNext());
    EXPECT_EQ(Column(s.get(), 0), "");
    EXPECT_EQ(s->GetColumnCount(), 0);
  }
  // A failure at the first row, and the connection goes on after each.
  sobject<IStatementImpl> first = Prepared("SELECT (SELECT 1 UNION ALL SELECT 2) FROM seq_1_to_3");
  // The lambda covers both calls, so the failure is accepted from either Exec or the first
  // MoveNext.
  EXPECT_EQ(ErrorOf([&] {
              first->Exec();
              first->MoveNext();
            }),
            "Subquery returns more than 1 row");
  // The fixture's connection still answers after both failures.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM seq_1_to_5"), "5");
}

TEST_F(StatementOnServer, AConnectionKilledWhileRowsComeThrowsInsteadOfEnding) {
  // More rows than the sockets buffer, so the server is still sending when it is killed.
  sobject<IStatementImpl> s = Prepared("SELECT seq, REPEAT('x', 1000) FROM seq_1_to_10000000");
  s->Exec();
  ASSERT_TRUE(s->MoveNext());
  sobject<IConnectionImpl> other = ConnectionToServer(database_);
  other->Open();
  sobject<IStatementImpl> kill = NewStatement();
  // The fixture connection's thread id, taken from its handle, is killed from a second connection.
  kill->Prepare(other.get(), ("KILL CONNECTION " + std::to_string(mysql_thread_id(connection_->Handle()))).c_str());
  kill->Exec();
  // Starts at 1 for the row already read before the kill.
  int64_t rows = 1;
  const Failure failure = FailureOf([&] {
    while (s->MoveNext()) ++rows;
  });
  EXPECT_LT(rows, 10000000);
  EXPECT_EQ(failure.code, 1);
  EXPECT_NE(failure.message, "") << "after " << rows << " rows";
  // The connection was closed with it, and says why.
  EXPECT_EQ(ErrorOf([&] { s->MoveNext(); }), "connection closed after an error: " + failure.message);
}

TEST_F(StatementOnServer, BadSqlReportsTheServersNumberAndText) {
  sobject<IStatementImpl> s = NewStatement();
  const Failure syntax = FailureOf([&] { s->Prepare(connection_.get(), "SELEC 1"); });
  EXPECT_EQ(syntax.code, 1064);
  // rfind at position 0 returning 0 tests that the message starts with this prefix.
  EXPECT_EQ(syntax.message.rfind("failed to prepare mysql statement:You have an error in your SQL syntax", 0), 0u)
      << syntax.message;
  const Failure missing = FailureOf(
      [&] { CallMethod(s.get(), "Prepare", {VmObject(connection_.get()), Str("SELECT * FROM nope")}); });
  // Prepare failures carry the server's own error number, here 1146 for a missing table, while
  // execute failures below report code 1.
  EXPECT_EQ(missing.code, 1146);
  EXPECT_EQ(missing.message, "failed to prepare mysql statement:Table '" + database_ + ".nope' doesn't exist");
  // A failure while executing: code 1 and the statement's text.
  Run("CREATE TABLE t (v INT NOT NULL)");
  sobject<IStatementImpl> insert = Prepared("INSERT INTO t VALUES (?)");
  insert->Push(VmNull());
  const Failure null = FailureOf([&] { insert->Exec(); });
  EXPECT_EQ(null.code, 1);
  EXPECT_EQ(null.message, "Column 'v' cannot be null");
}

TEST_F(StatementOnServer, AClosedOrReopenedConnectionEndsItsStatements) {
  Run("CREATE TABLE t (v INT)");
  Run("INSERT INTO t VALUES (1), (2)");
  for (bool reopen : {false, true}) {
    // In one round the connection is only closed; in the other it is closed and reopened. Both end
    // the statement the same way.
    sobject<IStatementImpl> s = Prepared("SELECT v FROM t");
    s->Exec();
    ASSERT_TRUE(s->MoveNext());
    connection_->Close();
    if (reopen) connection_->Open();
    _vm_data out;
    for (auto use : std::vector<std::function<void()>>{[&] { s->Exec(); }, [&] { s->MoveNext(); },
                                                        [&] { s->GetColumn(&out, 0); }}) {
      EXPECT_EQ(ErrorOf(use), "connection closed since prepare") << reopen;
    }
    // Reopens after the close-only round so the next round and the fixture's queries have a
    // connection.
    if (!reopen) connection_->Open();
  }  // each statement is destroyed here, after its connection's handle went
}

TEST_F(StatementOnServer, AConnectionKilledByTheServerFailsWithoutCrashing) {
  Run("CREATE TABLE t (v INT)");
  Run("INSERT INTO t VALUES (1), (2)");
  // Read on the fixture connection before the kill, so the id names that connection.
  const std::string id = Scalar("SELECT CONNECTION_ID()");
  sobject<IStatementImpl> s = Prepared("SELECT v FROM t WHERE v > ?");
  s->Push(VmInt(0));
  sobject<IConnectionImpl> other = ConnectionToServer(database_);
  other->Open();
  sobject<IStatementImpl> kill = NewStatement();
  kill->Prepare(other.get(), ("KILL CONNECTION " + id).c_str());
  kill->Exec();

  // The statement was prepared and bound before the kill, so the first failure comes from Exec.
  const Failure exec = FailureOf([&] { s->Exec(); });
  EXPECT_EQ(exec.code, 1);
  EXPECT_NE(exec.message, "");
  // The failure closed the connection: every later call says so.
  EXPECT_EQ(connection_->IsOpen(), 0);
  EXPECT_EQ(ErrorOf([&] { s->MoveNext(); }), "connection closed after an error: " + exec.message);
  sobject<IStatementImpl> next = NewStatement();
  const Failure prepare = FailureOf([&] { next->Prepare(connection_.get(), "SELECT 1"); });
  EXPECT_EQ(prepare.message, "connection closed after an error: " + exec.message);
  // Destroying the statements must not throw, whatever closing them answers.
  s.Reset();
  next.Reset();
  // Reopening restores the connection, and the rows inserted before the kill are still there.
  connection_->Open();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM t"), "2");
}

TEST_F(StatementOnServer, ScriptsPrepareBindAndStep) {
  Run("CREATE TABLE t (id INT, name VARCHAR(10))");
  sobject<IStatementImpl> s = NewStatement();
  // Before Prepare the Columns property fails as a null statement. After it, the same property is
  // reported as not implemented.
  EXPECT_EQ(ErrorOf([&] { GetProperty(s.get(), "Columns"); }), "null statement");
  EXPECT_EQ(CallMethod(s.get(), "Prepare", {VmObject(connection_.get()), Str("INSERT INTO t VALUES (?, ?)")}).i, 1);
  EXPECT_EQ(ErrorOf([&] { GetProperty(s.get(), "Columns"); }), "Statement.Columns not implement!");
  EXPECT_EQ(CallMethod(s.get(), "Push", {VmInt(1), Str("one")}).i, 1);
  // Script calls answer 1 on success; MoveNext answers 0 once the rows are done.
  EXPECT_EQ(CallMethod(s.get(), "Exec").i, 1);
  CallMethod(s.get(), "Prepare", {VmObject(connection_.get()), Str("SELECT * FROM t")});
  CallMethod(s.get(), "Exec");
  EXPECT_EQ(CallMethod(s.get(), "MoveNext").i, 1);
  EXPECT_EQ(Named(s.get(), "name"), "one");
  EXPECT_EQ(CallMethod(s.get(), "MoveNext").i, 0);
}

}  // namespace
