// Natives that write or end the output: echo, clearecho, redirect, halt, callstack.
#include <string>

#include "common/sstring.h"
#include "script/runtime/builtin_natives.h"
#include "script/runtime/operators.h"
#include "script/runtime/out_record.h"
#include "script/runtime/script_context.h"

namespace {

// The address lands inside a quoted attribute of the page.
std::string EscapeHtml(const char* text) {
  std::string escaped;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += *p;
    }
  }
  return escaped;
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
  std::string page = "<html><head><meta http-equiv=\"refresh\" content=\"0;url=";
  page += EscapeHtml(ValueText(argv[0]).c_str());
  page += "\"></head></html>";
  sstring text(page.c_str());
  engine->ClearEcho();
  engine->Echo(text.get());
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
