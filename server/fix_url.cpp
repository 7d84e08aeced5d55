/*
 * Resolves the script's path argument against the folder of the page's application and returns it
 * relative to the folder of the requested file; when no application matches the request, the base
 * is empty.
 */
#include "server/fix_url.h"

#include "common/value_rules.h"
#include "server/path_ops.h"
#include "server/request_slot.h"
#include "server/server_state.h"

_vm_data* FixUrl(_vm_data* result, IScriptEngine*, int32_t argc, _vm_data* argv) {
  vyhttp_request* request = &RequireRequest();
  const sstring path = ValueText(RequireArg(argc, argv));
  CVyApp* app = FindApp(Settings()->applications, request->GetAppName());
  const sstring base(app != nullptr ? app->GetPath() : "");
  const sstring target = ResolvePath(base, path);
  return ReturnText(result, RelativePath(sstring(request->GetFilePath()), target).c_str());
}
