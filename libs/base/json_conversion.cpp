// ValueToJson over jsoncpp.
#include "libs/base/json_conversion.h"

#include <json/json.h>

#include "common/script_exception.h"
#include "common/vm_data.h"
#include "libs/base/recursion_guard.h"
#include "common/value_rules.h"
#include "platform/codepage.h"

namespace {

// Far deeper than any data a page writes out, far shallower than the stack allows.
constexpr size_t kMaxJsonDepth = 1000;

Json::Value ValueToJson(const _vm_data& v);

Json::Value TextToJson(const sstring& text) {
  // jsoncpp reads its strings as UTF-8; GBK bytes would come out as U+FFFD.
  return Json::Value(platform::AnsiToUtf8(text.c_str()));
}

Json::Value CollectionToJson(IScriptCollection* collection) {
  Json::Value array(Json::arrayValue);
  int32_t count = collection->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    _vm_data element = VmNull();
    VmDataImpl held(*collection->GetArrayProp(&element, VmInt(i)));
    array.append(ValueToJson(held));
  }
  return array;
}

Json::Value MembersToJson(IScriptObject* object) {
  Json::Value members(Json::objectValue);
  int32_t count = object->GetMemberVarCount();
  for (int32_t i = 0; i < count; ++i) {
    sstring name;
    name.AssignPointer(object->GetMemberVar(i));
    _vm_data member = VmNull();
    VmDataImpl held(*object->GetProp(&member, name.c_str()));
    members[platform::AnsiToUtf8(name.c_str())] = ValueToJson(held);
  }
  return members;
}

Json::Value ValueToJson(const _vm_data& v) {
  if (v.type != VT_OBJECT || !v.o) return TextToJson(ValueText(v));
  RecursionGuard guard(FormWalk::kJson, v.o);
  if (!guard.Entered()) ThrowError("ConvertToJson: cyclic reference");
  if (guard.Depth() > kMaxJsonDepth) ThrowError("ConvertToJson: nesting too deep");
  if (IScriptCollection* items = ContractOf<IScriptCollection>(v.o)) return CollectionToJson(items);
  return MembersToJson(v.o);
}

}  // namespace

sstring ConvertToJson(const _vm_data& value) {
  Json::Value json = ValueToJson(value);
  // The exact layout of StyledWriter is the format scripts receive.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
  std::string text = writer.write(json);
#pragma GCC diagnostic pop
  return sstring(platform::Utf8ToAnsi(text).c_str());
}
