/*
 * Gives the script object its Error, Infor and Warning methods, which write each argument's text
 * to the server log at levels 2, 0 and 1 and return the integer 1. Any other name passes to the
 * base class's Call.
 */
#include "server/log_object.h"

#include "common/member_table.h"
#include "common/value_conversions.h"
#include "server/server_log.h"

namespace {

// One entry per argument; nothing is written while the server does not log.
_vm_data* WriteArguments(_vm_data* out, int32_t level, int32_t argc, _vm_data* argv) {
  for (int32_t i = 0; i < argc; ++i) {
    const sstring text = sstring::ConcatCStr(sstring("!!!AppLog!!! "), ValueText(argv[i]).c_str());
    WriteServerLog(text.c_str(), level);
  }
  *out = VmInt(1);
  return out;
}

}  // namespace

struct Script_Log::Members {
  using M = MembersOf<Script_Log>;
  static constexpr auto kMethods = MakeMembers<M::Method>({
      {"Error", MemberUse::kAnyObject,
       [](Script_Log&, _vm_data* out, int32_t argc, _vm_data* argv) { return WriteArguments(out, 2, argc, argv); }},
      {"Infor", MemberUse::kAnyObject,
       [](Script_Log&, _vm_data* out, int32_t argc, _vm_data* argv) { return WriteArguments(out, 0, argc, argv); }},
      {"Warning", MemberUse::kAnyObject,
       [](Script_Log&, _vm_data* out, int32_t argc, _vm_data* argv) { return WriteArguments(out, 1, argc, argv); }},
  });
};

_vm_data* Script_Log::Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) {
  // A name that is not among the three methods gives no method and falls through to the base
  // class.
  if (auto* method = Members::kMethods.Reach(name)) return (*method)(*this, out, argc, argv);
  return IScriptObjectImpl::Call(out, name, argc, argv);
}
