// Records: fields by lower-cased name, in signed byte order, and the uncreated class object.
#include "server/active_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/script_object_impl.h"
#include "common/value_conversions.h"
#include "common/value_rules.h"
#include "tests/common/thrown_text.h"

namespace {

// Gives "<null>" when GetProp yields a null object (VT_OBJECT with a null pointer), which is how a
// missing field reads, and otherwise the value's text; "out" starts null, so a GetProp that writes
// nothing also reads as "<null>".
std::string Read(IScriptObject& record, const char* name) {
  _vm_data out = VmNull();
  record.GetProp(&out, name);
  return out.type == VT_OBJECT && out.o == nullptr ? "<null>" : ValueText(VmDataImpl(out)).c_str();
}

// A statement on fixed rows, columns named as a database sends them.
class RowsStatement : public ScriptObjectBase<IStatement> {
 public:
  // Column names are kept as sstring so that GetColumnName can return IScriptString pointers that
  // the statement itself owns.
  RowsStatement(std::vector<std::string> columns, std::vector<std::vector<std::string>> rows)
      : rows_(std::move(rows)) {
    for (const std::string& column : columns) columns_.emplace_back(column.c_str());
  }
  const char* GetTypeName() override { return "Statement"; }
  int32_t Prepare(IConnection*, const char*) override { return 0; }
  void Push(_vm_data) override {}
  void Exec() override {}
  // Each stored column name is lower-cased and compared with "name" as given, so a caller must ask
  // in lower case: for columns {"ID", "Name"}, "id" matches index 0 and "ID" matches nothing. If
  // nothing matches, "out" comes back unchanged; if several match, the last match's text is the
  // one left in "out".
  _vm_data* GetColumnByName(_vm_data* out, const char* name) override {
    for (size_t i = 0; i < columns_.size(); ++i) {
      sstring lowered = columns_[i];
      lowered.ToLower();
      if (lowered == name) ReturnText(out, rows_[row_][i].c_str());
    }
    return out;
  }
  _vm_data* GetColumn(_vm_data* out, int32_t position) override {
    // There is no bounds check: "position" must be below GetColumnCount, and the current row must
    // exist.
    return ReturnText(out, rows_[row_][static_cast<size_t>(position)].c_str());
  }
  int32_t GetColumnCount() override { return static_cast<int32_t>(columns_.size()); }
  IScriptString* GetColumnName(int32_t index) override { return columns_[static_cast<size_t>(index)].get(); }
  // row_ starts at 0, so the first row is current before any MoveNext. With two rows, the first
  // call moves to row 1 and returns true, and the second returns false.
  bool MoveNext() override { return ++row_ < rows_.size(); }

 private:
  std::vector<sstring> columns_;
  std::vector<std::vector<std::string>> rows_;
  size_t row_ = 0;
};

// Any other object, whatever its type name says.
class NamedObject : public ScriptObjectBase<IScriptObject> {
 public:
  // Only the pointer is stored, so the text must outlive the object; the tests pass string
  // literals.
  explicit NamedObject(const char* type) : type_(type) {}
  const char* GetTypeName() override { return type_; }

 private:
  const char* type_;
};

// Reads each member name by index, from 0 to GetMemberVarCount() - 1, converting each to string
// text.
std::vector<std::string> Names(IScriptObject& record) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < record.GetMemberVarCount(); ++i) {
    names.emplace_back(ValueText(VmDataImpl(VmString(record.GetMemberVar(i)))).c_str());
  }
  return names;
}

TEST(ActiveObject, FieldsAreFoundByLowerCasedNameInSignedByteOrder) {
  sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
  record->SetProp("Title", TextValue("x"));
  // Stored as "Title" and found under any casing.
  for (const char* name : {"title", "TITLE", "Title"}) EXPECT_EQ(Read(*record, name), "x") << name;
  EXPECT_EQ(Read(*record, "missing"), "<null>");
  record->SetProp("b", VmInt(1));
  record->SetProp("a", VmInt(2));
  record->SetProp("\xd6\xd0", VmInt(3));
  // Names are stored lower-cased and ordered by signed bytes. The two high bytes are negative as
  // signed chars, so they sort before "a", and "Title" is listed as "title".
  EXPECT_EQ(Names(*record), (std::vector<std::string>{"\xd6\xd0", "a", "b", "title"}));
  // With four names, index 9 is past the end and gives empty text rather than a failure.
  EXPECT_EQ(ValueText(VmDataImpl(VmString(record->GetMemberVar(9)))), sstring(""));
}

TEST(ActiveObject, OnlyCreateWorksOnTheClassObject) {
  // Built with false: the class object, on which only Create works.
  sobject<Script_ActiveObject> klass(new Script_ActiveObject(false));
  _vm_data out = VmNull();
  EXPECT_EQ(ThrownText([&] { klass->GetProp(&out, "x"); }), "uncreated activeobject");
  EXPECT_EQ(ThrownText([&] { klass->SetProp("x", VmInt(1)); }), "uncreated activeobject");
  for (const char* method : {"Clear", "ToString", "GetMemberVarCount", "From"}) {
    EXPECT_EQ(ThrownText([&] { klass->Call(&out, method, 0, nullptr); }), "uncreated activeobject") << method;
  }
  // Create on the class object puts a new record in "out", and the record's own properties then
  // work.
  klass->Call(&out, "Create", 0, nullptr);
  VmDataImpl made(out);
  made.o->SetProp("x", VmInt(1));
  EXPECT_EQ(Read(*made.o, "x"), "1");
  EXPECT_EQ(ThrownText([&] { made.o->Call(&out, "From", 0, nullptr); }), "missing arg");
  _vm_data five = VmInt(5);
  // Non-object arguments are rejected by type before anything else is read.
  EXPECT_EQ(ThrownText([&] { made.o->Call(&out, "From", 1, &five); }), "arg must be Statement or Query type");
  made.o->Call(&out, "Clear", 0, nullptr);
  // Clear removes every field, so the count drops to 0.
  EXPECT_EQ(made.o->GetMemberVarCount(), 0);
}

TEST(ActiveObject, FromTakesTheRowOfAStatementOnly) {
  sobject<RowsStatement> statement(new RowsStatement({"ID", "Name"}, {{"1", "ann"}, {"2", "bob"}}));
  sobject<NamedObject> query(new NamedObject("Query"));
  sobject<NamedObject> array(new NamedObject("Array"));
  const struct {
    const char* what;
    std::vector<_vm_data> args;
    const char* result;  // the result's text, or the failure
    const char* fields;  // the record afterwards
  } cases[] = {
      {"no argument", {}, "missing arg", "keep=1"},
      {"an integer", {VmInt(5)}, "arg must be Statement or Query type", "keep=1"},
      {"null", {VmNull()}, "arg must be Statement or Query type", "keep=1"},
      {"another object", {VmObject(array.get())}, "0", "keep=1"},
      {"a Query is not a Statement", {VmObject(query.get())}, "0", "keep=1"},
      {"a statement's row", {VmObject(statement.get())}, "0", "id=1 keep=1 name=ann"},
  };
  // Each case starts from a fresh record holding Keep=1, so a case can only add fields to it or
  // leave it alone.
  for (const auto& c : cases) {
    sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
    record->SetProp("Keep", VmInt(1));
    // The arguments are copied so that data() gives the mutable pointer Call needs.
    std::vector<_vm_data> args = c.args;
    std::string result = ThrownText([&] {
      _vm_data out = VmNull();
      record->Call(&out, "From", static_cast<int32_t>(args.size()), args.data());
      // These checks run only when Call returns. On a throw, ThrownText gives the message instead.
      EXPECT_EQ(out.type, VT_INT) << c.what;
      EXPECT_EQ(out.i, 0) << c.what;
    });
    // ThrownText reports "<no exception>" when nothing was thrown; that case is mapped to "0" so
    // it can be compared with the table's result column.
    if (result == "<no exception>") result = "0";
    EXPECT_EQ(result, c.result) << c.what;
    std::string fields;
    // Builds "name=value" pairs joined by spaces, in the record's order; for the statement this
    // gives "id=1 keep=1 name=ann", with the column names ID and Name lower-cased.
    for (const std::string& name : Names(*record)) fields += (fields.empty() ? "" : " ") + name + "=" + Read(*record, name.c_str());
    EXPECT_EQ(fields, c.fields) << c.what;
  }
  // The loop leaves the shared statement on its first row. From copies the current row, MoveNext
  // steps to the second row, and a second From overwrites the fields that have the same names.
  sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
  _vm_data arg = VmObject(statement.get());
  _vm_data out = VmNull();
  record->Call(&out, "From", 1, &arg);
  ASSERT_TRUE(statement->MoveNext());
  record->Call(&out, "From", 1, &arg);
  EXPECT_EQ(Read(*record, "ID"), "2") << "the next row replaces the values";
  EXPECT_EQ(Read(*record, "name"), "bob");
}

TEST(ActiveObject, CreateOnARecordGivesAnEmptyOneAndLeavesItAlone) {
  sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
  record->SetProp("a", VmInt(1));
  _vm_data out = VmNull();
  record->Call(&out, "Create", 0, nullptr);
  VmDataImpl made(out);
  ASSERT_EQ(made.type, VT_OBJECT);
  // Create called on a record returns a different, empty object and leaves the record's own fields
  // as they were.
  EXPECT_NE(made.o, record.get());
  EXPECT_EQ(made.o->GetMemberVarCount(), 0);
  EXPECT_EQ(Names(*record), std::vector<std::string>{"a"});
  // ToString from the base answers on a made record without throwing.
  EXPECT_EQ(ThrownText([&] { VmDataImpl text(*record->Call(&out, "ToString", 0, nullptr)); }), "<no exception>")
      << "the base's methods answer on a made record";
}

}  // namespace
