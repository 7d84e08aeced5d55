/*
 * Keeps a record's fields in a map keyed by lower-cased name. Properties and every call except
 * Create need a created record. Adding a name through Field resets the index cursor that
 * GetMemberVar uses to walk names by position, and From copies a statement's row into the fields.
 */
#include "server/active_object.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "common/script_exception.h"
#include "common/sstring.h"
#include "common/value_conversions.h"
#include "platform/letter_case.h"

namespace {

std::string Lower(const char* name) {
  // A null name becomes the empty key.
  std::string text = name != nullptr ? name : "";
  platform::ChangeCase(text, platform::LetterCase::kLower, text.data());
  return text;
}

}  // namespace

bool Script_ActiveObject::NameOrder::operator()(const std::string& a, const std::string& b) const {
  return CompareText(a.c_str(), b.c_str()) < 0;
}

void Script_ActiveObject::CheckCreated() const {
  if (!created_) ThrowError("uncreated activeobject");
}

_vm_data* Script_ActiveObject::GetProp(_vm_data* out, const char* name) {
  CheckCreated();
  auto found = fields_.find(Lower(name));
  if (found == fields_.end()) {
    *out = VmNull();
    return out;
  }
  // Borrowed: the record keeps its reference.
  *out = MakeVm(found->second.type, found->second.raw);
  return out;
}

void Script_ActiveObject::SetProp(const char* name, _vm_data value) {
  CheckCreated();
  Field(Lower(name)) = value;
}

VmDataImpl& Script_ActiveObject::Field(std::string name) {
  const size_t count = fields_.size();
  // Stores are copied in their own order, which is the record's: each name goes last.
  const auto at = fields_.try_emplace(fields_.end(), std::move(name));
  // The size grows only when the name was new. Positions after it shift, so the cursor's index no
  // longer matches its place.
  if (fields_.size() != count) cursorIndex_ = -1;
  return at->second;
}

_vm_data* Script_ActiveObject::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  const std::string method = name != nullptr ? name : "";
  // Create is checked before CheckCreated, so an uncreated object can still make a created record.
  if (method == "Create") {
    *out = VmObject(new Script_ActiveObject(true));
    return out;
  }
  CheckCreated();
  if (method == "From") {
    if (argc < 1) ThrowError("missing arg");
    if (argv[0].type != VT_OBJECT || argv[0].o == nullptr) ThrowError("arg must be Statement or Query type");
    // Any other non-null object is accepted. It leaves the fields unchanged and still returns 0.
    if (IStatement* statement = ContractOf<IStatement>(argv[0].o)) FillFromStatement(*statement);
    *out = VmInt(0);
    return out;
  }
  if (method == "Clear") {
    cursorIndex_ = -1;
    fields_.clear();
    *out = VmInt(0);
    return out;
  }
  return IScriptObjectImpl::Call(out, name, argc, argv);
}

IScriptString* Script_ActiveObject::GetMemberVar(int32_t index) {
  const int32_t count = GetMemberVarCount();
  // An index out of range gives the empty name.
  if (index < 0 || index >= count) return NewTextObject("");
  // From the nearest of the first field, the last read and the end.
  if (cursorIndex_ < 0 || std::abs(index - cursorIndex_) > std::min(index, count - index)) {
    cursor_ = index <= count - index ? std::next(fields_.begin(), index) : std::prev(fields_.end(), count - index);
  } else {
    std::advance(cursor_, index - cursorIndex_);
  }
  cursorIndex_ = index;
  return NewTextObject(cursor_->first.c_str());
}

void Script_ActiveObject::FillFromStatement(IStatement& statement) {
  const int32_t count = statement.GetColumnCount();
  for (int32_t i = 0; i < count; ++i) {
    IScriptString* column = statement.GetColumnName(i);
    if (column == nullptr) continue;
    const std::string key = Lower(ValueText(VmString(column)).c_str());
    _vm_data value = VmNull();
    statement.GetColumnByName(&value, key.c_str());
    Field(key) = value;
  }
}
