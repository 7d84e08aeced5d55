// Natives that write or end the output: echo, clearecho, redirect, halt, callstack.
#include <cstring>
#include <string_view>

#include "common/html_escape.h"
#include "common/sstring.h"
#include "script/runtime/builtin_natives.h"
#include "script/runtime/operators.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"

namespace {

// The address lands inside a quoted attribute of the page.
constexpr std::string_view kRedirectHead = "<html><head><meta http-equiv=\"refresh\" content=\"0;url=";
constexpr std::string_view kRedirectTail = "\"></head></html>";

char* Put(std::string_view text, char* to) {
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

}  // namespace

_vm_data* NativeEcho(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv) {
  for (int32_t i = 0; i < argc; ++i) {
    // A string is written as it is, without a count: the caller holds it for the call.
    // Page texts are constants shared by every thread running the module, so a count
    // here would bounce one counter between the cores.
    if (argv[i].type == VT_STRING) {
      if (argv[i].s) engine->Echo(argv[i].s);
      continue;
    }
    sstring text = ValueText(argv[i]);
    if (!text.empty()) engine->Echo(text.get());
  }
  *result = VmNull();
  return result;
}

_vm_data* NativeClearEcho(_vm_data* result, IScriptEngine* engine, int32_t, _vm_data*) {
  engine->ClearEcho();
  *result = VmInt(1);
  return result;
}

_vm_data* NativeRedirect(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv) {
  if (argc < 1) {
    *result = VmNull();
    return result;
  }
  const sstring address = ValueText(argv[0]);
  const std::string_view text = address.View();
  // Made once at its size: the string asks the page's bound for it first.
  const size_t length = kRedirectHead.size() + EscapedHtmlLength(text) + kRedirectTail.size();
  const sstring page =
      sstring::Written(length, [&](char* to) { Put(kRedirectTail, WriteEscapedHtml(text, Put(kRedirectHead, to))); });
  engine->ClearEcho();
  engine->Echo(page.get());
  engine->Halt();
  return result;  // not reached: the halt ends the run
}

_vm_data* NativeHalt(_vm_data* result, IScriptEngine* engine, int32_t, _vm_data*) {
  engine->Halt();
  return result;  // not reached
}

_vm_data* NativeCallStack(_vm_data* result, IScriptEngine* engine, int32_t, _vm_data*) {
  *result = VmString(NewTextObject(RunningContext(engine).GetCallStack().c_str()));
  return result;
}
