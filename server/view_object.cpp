#include "server/view_object.h"

#include <cstring>
#include <string>

#include "common/run_stop.h"
#include "common/script_exception.h"
#include "common/value_conversions.h"
#include "common/value_rules.h"
#include "platform/letter_case.h"
#include "server/active_object.h"
#include "server/new_result.h"
#include "server/request_slot.h"
#include "server/server_state.h"

namespace {

// The value of the store's key that equals lowered, or null. The parser lower-cases the keys
// of the form and the query and keeps one entry per key, so the key that matches a name
// ignoring ASCII case is the one equal to the name lower-cased: found by a search, not a walk.
const char* ValueOfLowered(vyhttp_key_value& store, const sstring& lowered) {
  if (!lowered.empty()) return store.Get(lowered.c_str());
  // The empty key sorts first; Get takes no empty name.
  const char* first = store.GetCount() > 0 ? store.GetKey(0) : nullptr;
  return first != nullptr && *first == 0 ? store.GetValue(0) : nullptr;
}

// A form field whose key matches ignoring ASCII case, else such a query parameter, else the
// cookie of exactly that name; trimmed when it starts or ends with a blank. Empty when the
// request carries none.
sstring LookUp(vyhttp_request& request, const char* name) {
  sstring lowered(name != nullptr ? name : "");
  lowered.ToLower();
  const char* found = ValueOfLowered(*request.GetFormParams(), lowered);
  if (found == nullptr) found = ValueOfLowered(*request.GetQueryParams(), lowered);
  sstring value(found != nullptr ? found : request.GetCookies()->Get(name));
  value.TrimLeftIfSpace().TrimRightIfSpace();
  return value;
}

// A name that cannot end up as the name of a "Set-Cookie" line: the line's own syntax
// would read the rest as a value or an attribute.
bool IsCookieName(const char* name) {
  if (name == nullptr || *name == 0) return false;
  for (const char* p = name; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x21 || c == 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr) return false;
  }
  return true;
}

const char* CookieName(const char* name) {
  if (!IsCookieName(name)) {
    ThrowError("invalid cookie name: it is empty or holds a blank, a control byte or one of ()<>@,;:\\\"/[]?={}");
  }
  return name;
}

void SendCookie(vyhttp_request& request, const char* name, const _vm_data& value) {
  request.SetCookie(CookieName(name), ValueText(value).c_str());
}

sstring Lowered(const _vm_data& value) {
  sstring text = ValueText(value);
  text.ToLower();
  return text;
}

void PutStore(Script_ActiveObject& record, vyhttp_key_value& store) {
  const int32_t count = store.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    run_stop::Turn();
    record.SetProp(store.GetKey(i), TextValue(store.GetValue(i)));
  }
}

_vm_data* MakeRecord(_vm_data* out, vyhttp_request& request, int32_t argc, _vm_data* argv) {
  sobject<Script_ActiveObject> record(new Script_ActiveObject(true));
  if (argc == 0) {
    // Later stores win: a cookie replaces a query parameter, which replaces a form field.
    PutStore(*record, *request.GetFormParams());
    PutStore(*record, *request.GetQueryParams());
    PutStore(*record, *request.GetCookies());
  }
  for (int32_t i = 0; i < argc; ++i) {
    run_stop::Turn();
    const sstring name = ValueText(argv[i]);
    record->SetProp(name.c_str(), TextValue(LookUp(request, name.c_str())));
  }
  return ReturnNew(out, record);
}

bool StartsWithNoCase(const char* text, const sstring& prefix) {
  return platform::EqualNoCase(text, prefix.c_str(), static_cast<size_t>(prefix.GetLength()));
}

_vm_data* GridSelected(_vm_data* out, vyhttp_request& request, int32_t argc, _vm_data* argv) {
  if (argc < 1) ThrowError("missing arg");
  vybase* base = Roots().base;
  if (base == nullptr) ThrowError("cannot create an array: vybase is not loaded");
  sobject<IArray> values(base->CreateArray());
  if (!values) ThrowError("out of memory");
  const sstring prefix = sstring::ConcatCStr("chk_", ValueText(argv[0]).c_str());
  vyhttp_key_value& form = *request.GetFormParams();
  for (int32_t i = 0; i < form.GetCount(); ++i) {
    run_stop::Turn();
    if (StartsWithNoCase(form.GetKey(i), prefix)) values->Add(TextValue(form.GetValue(i)));
  }
  return ReturnNew(out, values);
}

}  // namespace

_vm_data* Script_ViewObject::GetProp(_vm_data* out, const char* name) {
  return ReturnText(out, LookUp(RequireRequest(), name).c_str());
}

void Script_ViewObject::SetProp(const char* name, _vm_data value) { SendCookie(RequireRequest(), name, value); }

_vm_data* Script_ViewObject::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  vyhttp_request& request = RequireRequest();
  const std::string method = name != nullptr ? name : "";
  if (method == "ao") return MakeRecord(out, request, argc, argv);
  if (method == "AddData") {
    if (argc < 2) ThrowError("missing arg");
    SendCookie(request, Lowered(argv[0]).c_str(), argv[1]);
    *out = VmInt(0);
    return out;
  }
  if (method == "RemoveData") {
    if (argc < 1) ThrowError("missing arg");
    request.AddRemovedName(CookieName(Lowered(argv[0]).c_str()));
    *out = VmInt(0);
    return out;
  }
  if (method == "GetGridSelected") return GridSelected(out, request, argc, argv);
  return IScriptObjectImpl::Call(out, name, argc, argv);
}

int32_t Script_ViewObject::GetMemberVarCount() {
  vyhttp_request& request = RequireRequest();
  return request.GetQueryParams()->GetCount() + request.GetFormParams()->GetCount() + request.GetCookies()->GetCount();
}

IScriptString* Script_ViewObject::GetMemberVar(int32_t index) {
  vyhttp_request& request = RequireRequest();
  for (vyhttp_key_value* store : {request.GetQueryParams(), request.GetFormParams(), request.GetCookies()}) {
    if (index >= 0 && index < store->GetCount()) return NewTextObject(store->GetKey(index));
    index -= store->GetCount();
  }
  return NewTextObject("");
}
