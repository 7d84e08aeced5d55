/*
 * Serves the script object "session" as a stateless front over the calling thread's
 * RequestContext. Every getter, method and indexed access looks the context up again and ends with
 * the error "null session" when the thread runs no request. Named members are looked up in two
 * constant tables, one of getters and one of methods, and any other name falls through to
 * IScriptCollectionImpl. Indexing reads and writes session values as text, and it needs the
 * context to hold a session id already; Remove only marks the session through the context.
 */
#include "server/session_object.h"

#include "common/member_table.h"
#include "common/value_rules.h"
#include "server/customer_connection.h"
#include "server/request_context.h"
#include "server/server_state.h"

namespace {

// The calling thread's request context; pages run by no request have none.
RequestContext& Context() {
  RequestContext* context = RequestContext::Current();
  if (context == nullptr) ThrowError("null session");
  return *context;
}

RequestContext& ContextWithSession() {
  RequestContext& context = Context();
  if (context.GetSessionId().empty()) ThrowError("null session");
  return context;
}

_vm_data* NewSession(_vm_data* out) {
  RequestContext& context = Context();
  // A page gets 0 once the context has made the session; a false NewSession ends the page with an
  // error naming vybase.
  if (!context.NewSession(Roots().base)) ThrowError("cannot create a session: vybase is not loaded");
  *out = VmInt(0);
  return out;
}

}  // namespace

struct Script_Session::Members {
  using M = MembersOf<Script_Session>;
  static constexpr auto kGetters = MakeMembers<M::Getter>({
      {"ID", MemberUse::kAnyObject,
       [](Script_Session&, _vm_data* out) { return ReturnText(out, Context().GetSessionId().c_str()); }},
      {"Connection", MemberUse::kAnyObject,
       [](Script_Session&, _vm_data* out) {
         // The context keeps its reference until the request ends.
         *out = VmObject(GetCurConnection(Context()));
         return out;
       }},
  });
  // Create and CreateNewSession both run NewSession and ignore their arguments, while LoadSession
  // requires one argument and uses its text form as the session id.
  static constexpr auto kMethods = MakeMembers<M::Method>({
      {"Create", MemberUse::kAnyObject, [](Script_Session&, _vm_data* out, int32_t, _vm_data*) { return NewSession(out); }},
      {"CreateNewSession", MemberUse::kAnyObject,
       [](Script_Session&, _vm_data* out, int32_t, _vm_data*) { return NewSession(out); }},
      {"LoadSession", MemberUse::kAnyObject,
       [](Script_Session&, _vm_data* out, int32_t argc, _vm_data* argv) {
         RequestContext& context = Context();
         const sstring id = ValueText(RequireArg(argc, argv));
         context.LoadSession(id.c_str());
         *out = VmInt(0);
         return out;
       }},
      {"Remove", MemberUse::kAnyObject,
       [](Script_Session&, _vm_data* out, int32_t, _vm_data*) {
         Context().MarkRemoved();
         *out = VmInt(0);
         return out;
       }},
  });
};

_vm_data* Script_Session::GetProp(_vm_data* out, const char* name) {
  // A name found in neither table is handled by the base collection.
  if (auto* get = Members::kGetters.Reach(name)) return (*get)(*this, out);
  return IScriptCollectionImpl::GetProp(out, name);
}

_vm_data* Script_Session::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  if (auto* method = Members::kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  return IScriptCollectionImpl::Call(out, name, argc, argv);
}

_vm_data* Script_Session::GetArrayProp(_vm_data* out, _vm_data key) {
  // Reading a key without a session id ends the page with "null session" rather than giving an
  // empty text.
  RequestContext& context = ContextWithSession();
  const sstring name = ValueText(key);
  return ReturnText(out, context.GetValue(name.c_str()).c_str());
}

void Script_Session::SetArrayProp(_vm_data key, _vm_data value) {
  RequestContext& context = ContextWithSession();
  // Both texts are made before the session is touched: a text form may run script code.
  const sstring name = ValueText(key);
  const sstring text = ValueText(value);
  context.SetValue(name.c_str(), text.c_str());
}
