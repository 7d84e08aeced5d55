/*
 * Gives scripts table access built from their arguments. Script_Dao turns a property name into a
 * table object on the request's connection, or a call name into one on the connection passed as
 * the first argument. Script_TableObject maps Add, Delete, Query, Single and Update through its
 * member table to methods that each build SQL with quoted names and ? marks. Each method prepares
 * the SQL through Prepared, pushes the values in the order of the marks and executes it.
 */
#include "server/dao_object.h"

#include <algorithm>
#include <vector>

#include "common/member_table.h"
#include "common/run_stop.h"
#include "common/value_conversions.h"
#include "platform/letter_case.h"
#include "server/active_object.h"
#include "server/customer_connection.h"
#include "server/db_objects.h"
#include "server/new_result.h"
#include "server/request_context.h"
#include "server/sql_names.h"
#include "server/server_state.h"

namespace {

// Throws when the VyDB root is not loaded or no statement can be made, so callers always get a
// statement.
sobject<IStatement> Prepared(IConnection* connection, const std::string& sql) {
  vydb* db = Roots().db;
  if (db == nullptr) ThrowError("vydb is not loaded");
  sobject<IStatement> statement = NewStatement(db);
  if (!statement) ThrowError("out of memory");
  statement->Prepare(connection, sql.c_str());
  return statement;
}

// The object argument of Add and Update, with at least one member.
IScriptObject& ObjectWithMembers(const _vm_data& value, const char* notObject) {
  // A non-object fails with the caller's own text. An object with no members also fails, since its
  // column list would be empty.
  if (value.type != VT_OBJECT || value.o == nullptr) ThrowError(notObject);
  if (value.o->GetMemberVarCount() < 1) ThrowError("object has none member");
  return *value.o;
}

// Collects the member names in member order. PushMembers later reads the values by these names, so
// the columns and the values stay in step.
std::vector<std::string> MemberNames(IScriptObject& object) {
  std::vector<std::string> names;
  const int32_t count = object.GetMemberVarCount();
  names.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    run_stop::Turn();
    names.emplace_back(ValueText(VmDataImpl(VmString(object.GetMemberVar(i)))).c_str());
  }
  return names;
}

void PushMembers(IStatement& statement, IScriptObject& object, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    run_stop::Turn();
    _vm_data value = VmNull();
    object.GetProp(&value, name.c_str());
    const VmDataImpl held(value);
    statement.Push(held);
  }
}

// " and `key`=? " per key, value pair from argv[first]; the values are pushed later.
std::string Conditions(int32_t first, int32_t argc, _vm_data* argv) {
  std::string text;
  // Only whole pairs count. With first 1 and argc 4, the pair at 1 and 2 is used and argv[3] is
  // left out.
  for (int32_t i = first; i + 1 < argc; i += 2) text += " and " + QuotedSqlName(ValueText(argv[i]).View()) + "=? ";
  return text;
}

void PushPairValues(IStatement& statement, int32_t first, int32_t argc, _vm_data* argv) {
  // Pushes every second argument from first+1, which is the value of each pair Conditions wrote,
  // in the same order.
  for (int32_t i = first + 1; i < argc; i += 2) statement.Push(argv[i]);
}

bool IsClause(const std::string& text) {
  // Compares only the first five letters and ignores case, so any text that starts with them is
  // taken as a clause.
  return text.empty() || platform::EqualNoCase(text.c_str(), "where", 5);
}

}  // namespace

_vm_data* Script_Dao::GetProp(_vm_data* out, const char* name) {
  RequestContext* context = RequestContext::Current();
  // Property form: the property name is the table, and the connection is the one GetCurConnection
  // keeps for this request.
  if (context == nullptr) ThrowError("null session");
  IConnection* connection = GetCurConnection(*context);
  if (connection == nullptr) ThrowError("cannot connect to database,maybe missing companycode or dbconfig error");
  sobject<Script_TableObject> table(new Script_TableObject(name, connection));
  return ReturnNew(out, table);
}

_vm_data* Script_Dao::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg");
  const _vm_data& first = argv[0];
  // Method form: the first argument must be an object that offers IConnection, and any further
  // arguments are ignored.
  IConnection* connection = first.type == VT_OBJECT ? ContractOf<IConnection>(first.o) : nullptr;
  if (connection == nullptr) ThrowError("wrong arg type");
  sobject<Script_TableObject> table(new Script_TableObject(name, connection));
  return ReturnNew(out, table);
}

Script_TableObject::Script_TableObject(const char* table, IConnection* connection)
    : table_(table != nullptr ? table : ""), connection_(connection) {}

struct Script_TableObject::Members {
  using M = MembersOf<Script_TableObject>;
  static constexpr auto kMethods = MakeMembers<M::Method>({
      {"Add", MemberUse::kAnyObject,
       [](Script_TableObject& self, _vm_data* out, int32_t argc, _vm_data* argv) { return self.Add(out, argc, argv); }},
      {"Delete", MemberUse::kAnyObject,
       [](Script_TableObject& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.Delete(out, argc, argv);
       }},
      {"Query", MemberUse::kAnyObject,
       [](Script_TableObject& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.Select(out, false, argc, argv);
       }},
      {"Single", MemberUse::kAnyObject,
       [](Script_TableObject& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.Select(out, true, argc, argv);
       }},
      {"Update", MemberUse::kAnyObject,
       [](Script_TableObject& self, _vm_data* out, int32_t argc, _vm_data* argv) {
         return self.Update(out, argc, argv);
       }},
  });
};

_vm_data* Script_TableObject::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  return IScriptObjectImpl::Call(out, name, argc, argv);
}

_vm_data* Script_TableObject::Select(_vm_data* out, bool single, int32_t argc, _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg");
  const std::string text = ValueText(argv[0]).c_str();
  // Example: Query("where id=?", 5) runs "select * from", then the quoted table, then "where
  // id=?", with 5 bound. A text that does not start with "where" is run as the whole statement.
  const std::string sql =
      IsClause(text) ? "select * from " + QuotedSqlTableName(table_) + " " + text : text;
  sobject<IStatement> statement = Prepared(connection_.get(), sql);
  // Arguments after the first are bound in order, one for each ? mark.
  for (int32_t i = 1; i < argc; ++i) statement->Push(argv[i]);
  statement->Exec();
  if (single) {
    // Single reads only the first row and gives null when there is none.
    if (!statement->MoveNext()) {
      *out = VmNull();
      return out;
    }
    sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
    record->FillFromStatement(*statement);
    return ReturnNew(out, record);
  }
  vybase* base = Roots().base;
  if (base == nullptr) ThrowError("cannot create an array: vybase is not loaded");
  sobject<IArray> rows(base->CreateArray());
  if (!rows) ThrowError("out of memory");
  // Query gives an array of records, which is empty when no rows match.
  while (statement->MoveNext()) {
    sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
    record->FillFromStatement(*statement);
    rows->Add(VmObject(record.get()));
  }
  return ReturnNew(out, rows);
}

_vm_data* Script_TableObject::Add(_vm_data* out, int32_t argc, _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg");
  IScriptObject& object = ObjectWithMembers(argv[0], "access to null object");
  const std::vector<std::string> names = MemberNames(object);
  std::string columns;
  std::string marks;
  // For an object with members a and b, this builds two quoted names joined by a comma and the
  // marks "?,?".
  for (const std::string& name : names) {
    if (!columns.empty()) {
      columns += ',';
      marks += ',';
    }
    columns += QuotedSqlName(name);
    marks += '?';
  }
  sobject<IStatement> statement =
      Prepared(connection_.get(), "insert into " + QuotedSqlTableName(table_) + " (" +
                                      columns + ") values(" + marks + ")");
  PushMembers(*statement, object, names);
  statement->Exec();
  *out = VmInt(static_cast<int32_t>(static_cast<uint32_t>(connection_->GetLastInsertID())));
  return out;
}

_vm_data* Script_TableObject::Update(_vm_data* out, int32_t argc, _vm_data* argv) {
  // After the object, the arguments must come in key, value pairs, so argc must be odd.
  if (argc < 1 || (argc - 1) % 2 != 0) ThrowError("missing arg");
  IScriptObject& object = ObjectWithMembers(argv[0], "update null object");
  const std::vector<std::string> names = MemberNames(object);
  std::string assignments;
  for (const std::string& name : names) {
    if (!assignments.empty()) assignments += ',';
    assignments += QuotedSqlName(name) + "=?";
  }
  sobject<IStatement> statement =
      Prepared(connection_.get(), "update " + QuotedSqlTableName(table_) + " set " +
                                      assignments + " where 1=1 " + Conditions(1, argc, argv));
  // Member values are pushed first, for the set marks, and pair values after them, for the where
  // marks.
  PushMembers(*statement, object, names);
  PushPairValues(*statement, 1, argc, argv);
  statement->Exec();
  *out = VmInt(1);
  return out;
}

_vm_data* Script_TableObject::Delete(_vm_data* out, int32_t argc, _vm_data* argv) {
  // Every argument belongs to a key, value pair, and a call with no arguments deletes every row.
  if (argc % 2 != 0) ThrowError("missing arg");
  sobject<IStatement> statement =
      Prepared(connection_.get(), "delete from " + QuotedSqlTableName(table_) + " " +
                                      " where 1 = 1" + Conditions(0, argc, argv));
  PushPairValues(*statement, 0, argc, argv);
  statement->Exec();
  *out = VmInt(1);
  return out;
}
