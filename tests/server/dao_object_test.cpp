// "dao" and its table objects on the test command's MariaDB: the statements they prepare,
// what they bind, and their failures.
#include "server/dao_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/script_object_impl.h"
#include "common/value_conversions.h"
#include "http/socket_request.h"
#include "server/active_object.h"
#include "server/request_context.h"
#include "server/request_slot.h"
#include "server/db_objects.h"
#include "server/visit_log.h"
#include "tests/common/thrown_text.h"
#include "tests/server/library_roots.h"
#include "tests/server/server_fixture.h"
#include "tests/server/test_database.h"

namespace {

using server_test::TestDatabase;

// What reached the database: each prepared text, and the text of each bound value.
struct Traffic {
  // Each text given to Prepare, in order; Call clears it first, so a test sees only the statements
  // of its last call.
  std::vector<std::string> prepared;
  // The text of each value pushed, in push order: Add of the record (10, "ten") gives {"10",
  // "ten"}, and an Update's key value comes after the record's values.
  std::vector<std::string> bound;
};

// The real statement, with its texts and values noted on the way through.
class RecordingStatement : public ScriptObjectBase<IStatement> {
 public:
  // The real object must be a statement, because it is cast to IStatement unchecked; sobject keeps
  // it for the wrapper's lifetime.
  RecordingStatement(IScriptObject* real, Traffic& traffic)
      : real_(static_cast<IStatement*>(real)), traffic_(traffic) {}
  const char* GetTypeName() override { return "Statement"; }
  int32_t Prepare(IConnection* connection, const char* sql) override {
    // Noted before forwarding, so a text the real Prepare refuses is still recorded;
    // QueryTakesAClauseOrAWholeStatement checks " where id=1" this way.
    traffic_.prepared.emplace_back(sql);
    return real_->Prepare(connection, sql);
  }
  void Push(_vm_data value) override {
    traffic_.bound.emplace_back(ValueText(value).c_str());
    real_->Push(value);
  }
  // The remaining members forward unchanged; only Prepare and Push leave a trace.
  void Exec() override { real_->Exec(); }
  _vm_data* GetColumnByName(_vm_data* out, const char* name) override { return real_->GetColumnByName(out, name); }
  _vm_data* GetColumn(_vm_data* out, int32_t position) override { return real_->GetColumn(out, position); }
  int32_t GetColumnCount() override { return real_->GetColumnCount(); }
  IScriptString* GetColumnName(int32_t index) override { return real_->GetColumnName(index); }
  bool MoveNext() override { return real_->MoveNext(); }

 private:
  sobject<IStatement> real_;
  Traffic& traffic_;
};

// Stands in for the database root in Roots().db, so every statement dao creates goes through a
// RecordingStatement while connections come from the real root.
class RecordingRoot : public vydb {
 public:
  RecordingRoot(vydb* real, Traffic& traffic) : real_(real), traffic_(traffic) {}
  IScriptObject* CreateConnection() override { return real_->CreateConnection(); }
  IScriptObject* CreateStatement() override { return new RecordingStatement(real_->CreateStatement(), traffic_); }

 private:
  // Not owned: points at TestDatabase::Root(), which outlives the fixture.
  vydb* real_;
  Traffic& traffic_;
};

std::string Text(const _vm_data& v) { return ValueText(v).c_str(); }

// Holds a returned value (count 0 objects included) for the test's lifetime.
struct Result {
  VmDataImpl value;
  // Null both for a non-object value and for an object value holding no object, as Single gives
  // when no row matches.
  IScriptObject* object() const { return value.type == VT_OBJECT ? value.o : nullptr; }
  std::string Field(const char* name) const {
    _vm_data out = VmNull();
    // Assumes a non-null object; call it only after checking object().
    object()->GetProp(&out, name);
    return Text(VmDataImpl(out));
  }
};

class Dao : public testing::Test {
 protected:
  // Roots().db must hold the recording root before Table("news"), and connection_ must be open by
  // then, because the table object is made on that connection.
  void SetUp() override {
    if (!TestDatabase::Available()) GTEST_SKIP() << "no test database server";
    Roots().base = server_test::BaseRoot();
    recording_ = std::make_unique<RecordingRoot>(TestDatabase::Root(), traffic_);
    Roots().db = recording_.get();
    database_ = std::make_unique<TestDatabase>("dao");
    database_->Run("create table news (id int auto_increment primary key, title varchar(100))");
    database_->Run("insert into news (title) values ('one'), ('two'), ('three')");
    connection_ = NewConnection(TestDatabase::Root(), TestDatabase::ServerText().c_str(), database_->name().c_str(),
                                TestDatabase::User().c_str(), TestDatabase::Password().c_str());
    // Opened on the real root, so opening leaves no entries in traffic_.
    connection_->Open();
    table_ = Table("news");
  }
  void TearDown() override {
    // The table object goes first, then both roots are cleared; recording_ is destroyed after
    // TearDown, so a root left in Roots().db would dangle into the next test.
    table_.value.Clear();
    Roots().db = nullptr;
    Roots().base = nullptr;
  }

  // The method form on the test's own connection.
  Result Table(const char* name) {
    _vm_data arg = VmObject(connection_.get());
    _vm_data out = VmNull();
    // The method form: the table's name is the method and the connection its only argument;
    // TheMethodFormWantsAConnection covers the failures.
    dao_->Call(&out, name, 1, &arg);
    return Result{VmDataImpl(out)};
  }
  Result Call(const char* method, std::vector<_vm_data> args) {
    // Cleared per call, so prepared and bound hold only what this call sent.
    traffic_ = {};
    _vm_data out = VmNull();
    table_.object()->Call(&out, method, static_cast<int32_t>(args.size()), args.data());
    return Result{VmDataImpl(out)};
  }
  std::string Fails(const char* method, std::vector<_vm_data> args) {
    // ThrownText gives the thrown text, or "<no exception>" when the call returns normally.
    return ThrownText([&] { Call(method, args); });
  }
  // A record with the fields id and title, in that order.
  Result Record(int id, const char* title) {
    // id is set before title, and that order becomes the column order of the insert:
    // (`id`,`title`) values(?,?).
    Result record{VmDataImpl(VmObject(new Script_ActiveObject(true)))};
    record.object()->SetProp("id", VmInt(id));
    record.object()->SetProp("title", TextValue(title));
    return record;
  }
  std::vector<std::vector<std::string>> Rows() { return database_->Rows("select id, title from news order by id"); }

  Traffic traffic_;
  std::unique_ptr<RecordingRoot> recording_;
  std::unique_ptr<TestDatabase> database_;
  sobject<IConnection> connection_;
  sobject<Script_Dao> dao_{new Script_Dao};
  Result table_;
};

TEST_F(Dao, QueryTakesAClauseOrAWholeStatement) {
  Result all = Call("Query", {TextValue("")});
  // An empty clause still leaves the blank after the table name.
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"select * from `news` "});
  ASSERT_NE(all.object(), nullptr);
  EXPECT_EQ(static_cast<IScriptCollection*>(all.object())->GetCount(), 3);

  Result some = Call("Query", {TextValue("WHERE id=?"), VmInt(2)});
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"select * from `news` WHERE id=?"});
  EXPECT_EQ(traffic_.bound, std::vector<std::string>{"2"});
  ASSERT_EQ(static_cast<IScriptCollection*>(some.object())->GetCount(), 1);
  _vm_data first = VmNull();
  static_cast<IScriptCollection*>(some.object())->GetArrayProp(&first, VmInt(0));
  Result row{VmDataImpl(first)};
  EXPECT_EQ(row.Field("title"), "two");
  // Looking up "ID" still finds the id column.
  EXPECT_EQ(row.Field("ID"), "2") << "fields are found by lower-cased name";

  // A clause starting with a blank is sent as a whole statement, and " where id=1" alone fails in
  // the database.
  EXPECT_NE(Fails("Query", {TextValue(" where id=1")}), "<no exception>");
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{" where id=1"}) << "a leading blank makes a whole statement";

  // Text starting with "select" is also taken whole; its rows hold only the selected columns, here
  // one.
  Result titles = Call("Query", {TextValue("select title from news where id>?"), VmInt(1)});
  static_cast<IScriptCollection*>(titles.object())->GetArrayProp(&first, VmInt(0));
  Result titled{VmDataImpl(first)};
  EXPECT_EQ(titled.object()->GetMemberVarCount(), 1);
  EXPECT_EQ(titled.Field("title"), "two");
}

TEST_F(Dao, SingleGivesTheFirstRowOrNull) {
  Result one = Call("Single", {TextValue("where title=?"), TextValue("three")});
  ASSERT_NE(one.object(), nullptr);
  EXPECT_EQ(one.Field("id"), "3");
  Result none = Call("Single", {TextValue("where id=?"), VmInt(99)});
  // No match still gives an object-typed value, but without an object.
  EXPECT_EQ(none.value.type, VT_OBJECT);
  EXPECT_EQ(none.object(), nullptr);
}

TEST_F(Dao, AddUpdateAndDeleteBindEveryValue) {
  Result added = Call("Add", {Record(10, "ten").value});
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"insert into `news` (`id`,`title`) values(?,?)"});
  EXPECT_EQ(traffic_.bound, (std::vector<std::string>{"10", "ten"}));
  // Add returns the new row's id, here the 10 given in the record.
  EXPECT_EQ(Text(added.value), "10");

  // The quote and comment in the value travel as a bound value, so the row stores them literally
  // and the table survives.
  Call("Update", {Record(10, "x'; drop table news; --").value, TextValue("id"), VmInt(10)});
  // Record fields become the set list and the key-value pair is appended after "where 1=1 ".
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"update `news` set `id`=?,`title`=? where 1=1  and `id`=? "});
  EXPECT_EQ(traffic_.bound, (std::vector<std::string>{"10", "x'; drop table news; --", "10"}));
  EXPECT_EQ(Rows().back(), (std::vector<std::string>{"10", "x'; drop table news; --"}));

  Call("Delete", {TextValue("id"), VmInt(10)});
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"delete from `news`  where 1 = 1 and `id`=? "});
  EXPECT_EQ(traffic_.bound, std::vector<std::string>{"10"});
  EXPECT_EQ(Rows().size(), 3u);

  // A record without key-value pairs leaves only "where 1=1", so every row is changed.
  Result titleOnly{VmDataImpl(VmObject(new Script_ActiveObject(true)))};
  titleOnly.object()->SetProp("title", TextValue("same"));
  Result updated = Call("Update", {titleOnly.value});
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"update `news` set `title`=? where 1=1 "});
  EXPECT_EQ(Text(updated.value), "1");
  for (const auto& row : Rows()) EXPECT_EQ(row[1], "same") << "no pairs: every row";
}

TEST_F(Dao, DeleteWithoutPairsEmptiesTheTable) {
  Result deleted = Call("Delete", {});
  EXPECT_EQ(traffic_.prepared, std::vector<std::string>{"delete from `news`  where 1 = 1"});
  EXPECT_EQ(Text(deleted.value), "1");
  EXPECT_TRUE(Rows().empty());
}

TEST_F(Dao, AFieldNameCannotChangeTheStatement) {
  Result record{VmDataImpl(VmObject(new Script_ActiveObject(true)))};
  // The backquotes stay inside the name, so the database sees a single column it does not have and
  // the update fails without touching a row.
  record.object()->SetProp("title`=(select 1) where 1=1 or `title", TextValue("x"));
  EXPECT_NE(Fails("Update", {record.value}), "<no exception>") << "no such column";
  EXPECT_NE(Fails("Delete", {TextValue("id` or 1=1 or `id"), VmInt(1)}), "<no exception>");
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_EQ(Rows()[0][1], "one");
}

// The table starts at 2147483648 (2^31); kept to its low 32 bits as a signed value, that id reads
// -2147483648.
TEST_F(Dao, TheLastInsertIdKeepsItsLow32Bits) {
  database_->Run(
      "create table big (id bigint auto_increment primary key, title varchar(10)) auto_increment=2147483648");
  table_ = Table("big");
  Result record{VmDataImpl(VmObject(new Script_ActiveObject(true)))};
  record.object()->SetProp("title", TextValue("x"));
  EXPECT_EQ(Text(Call("Add", {record.value}).value), "-2147483648");
}

TEST_F(Dao, MisuseFailsWithTheMessages) {
  Result empty{VmDataImpl(VmObject(new Script_ActiveObject(true)))};
  Result record = Record(1, "a");
  const VmDataImpl id = TextValue("id");
  const VmDataImpl x = TextValue("x");
  const struct {
    const char* method;
    std::vector<_vm_data> args;
    const char* message;
  } cases[] = {
      {"Query", {}, "missing arg"},
      {"Single", {}, "missing arg"},
      {"Add", {}, "missing arg"},
      {"Update", {}, "missing arg"},
      {"Update", {record.value, id}, "missing arg"},
      {"Delete", {id}, "missing arg"},
      {"Add", {VmInt(5)}, "access to null object"},
      {"Add", {VmNull()}, "access to null object"},
      {"Update", {x}, "update null object"},
      {"Update", {VmNull()}, "update null object"},
      {"Add", {empty.value}, "object has none member"},
      {"Update", {empty.value}, "object has none member"},
  };
  for (const auto& c : cases) EXPECT_EQ(Fails(c.method, c.args), c.message) << c.method;
  _vm_data out = VmNull();
  EXPECT_EQ(ThrownText([&] { table_.object()->GetProp(&out, "x"); }), "GetProp TableObject.x not implement!");
  // None of the misuse cases changed a row.
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(Dao, TheMethodFormWantsAConnection) {
  _vm_data out = VmNull();
  sobject<Script_ActiveObject> other(new Script_ActiveObject(true));
  // other keeps the active object alive while the plain value refers to it.
  const std::vector<VmDataImpl> args = {TextValue("x"), VmDataImpl(VmNull()), VmDataImpl(VmInt(1)),
                                        VmDataImpl(VmObject(other.get()))};
  for (_vm_data arg : args) {
    // Anything but a connection, including another script object, is refused.
    EXPECT_EQ(ThrownText([&] { dao_->Call(&out, "news", 1, &arg); }), "wrong arg type");
  }
  EXPECT_EQ(ThrownText([&] { dao_->Call(&out, "news", 0, nullptr); }), "missing arg");
}

TEST_F(Dao, QueryWithoutVyBaseFailsCleanly) {
  // Without the base root Query throws instead of returning.
  Roots().base = nullptr;
  EXPECT_NE(Fails("Query", {TextValue("")}), "<no exception>");
}

TEST_F(Dao, ThePropertyFormUsesTheRequestsConnection) {
  _vm_data out = VmNull();
  // The property form needs a request; outside one it throws.
  EXPECT_EQ(ThrownText([&] { dao_->GetProp(&out, "news"); }), "null session");

  server_test::TestRoot root;
  root.WriteConfig("config { server { } vd { name:app path:" + (root / "www") + " files { 1:vyh } } }");
  ASSERT_TRUE(root.Load());
  CSocketRequest request;
  // The app name matches no configured vd ("app" is the only one), and the context has no
  // connection, so the database cannot be reached.
  request.SetAppName("other");
  RequestSlot slot(&request);
  {
    RequestContext context(sstring((root / "sessions").c_str()));
    EXPECT_EQ(ThrownText([&] { dao_->GetProp(&out, "news"); }),
              "cannot connect to database,maybe missing companycode or dbconfig error");
    context.End();
  }
  RequestContext context(sstring((root / "sessions").c_str()));
  // With a connection on the context, the property form uses it and returns a working table
  // object.
  context.SetConnection(connection_.get());
  dao_->GetProp(&out, "news");
  table_ = Result{VmDataImpl(out)};
  EXPECT_EQ(Call("Single", {TextValue("where id=1")}).Field("title"), "one");
  context.End();
}

}  // namespace
