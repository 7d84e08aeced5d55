/*
 * Answers property reads on the two script globals. Each read first fetches the current request
 * through RequireRequest, serves the few names handled here, and passes every other name to
 * IScriptObjectImpl's own lookup.
 */
#include "server/web_objects.h"

#include "common/script_exception.h"
#include "common/value_rules.h"
#include "server/request_slot.h"
#include "server/server_state.h"

_vm_data* Script_WebClient::GetProp(_vm_data* out, const char* name) {
  vyhttp_request& request = RequireRequest();
  if (IsName(name, "IP")) return ReturnText(out, request.GetClientIP());
  if (IsName(name, "Port")) {
    *out = VmInt(request.GetClientPort());
    return out;
  }
  return IScriptObjectImpl::GetProp(out, name);
}

_vm_data* Script_WebSite::GetProp(_vm_data* out, const char* name) {
  vyhttp_request& request = RequireRequest();
  // The application is looked up again on every read, by the name the request carries; if no
  // application has that name, a script error is raised instead of an empty value.
  CVyApp* app = FindApp(Settings()->applications, request.GetAppName());
  if (app == nullptr) ThrowError("no website info");
  if (name != nullptr && CompareTextNoCase(name, "bustable") == 0) {
    return ReturnText(out, app->GetBusinessTable().c_str());
  }
  return IScriptObjectImpl::GetProp(out, name);
}
