// The engine's own native functions, registered under their script names.
#pragma once

#include "common/vm_data.h"
#include "common/contracts/script_engine.h"

class CScriptContext;

// Output: "echo", "clearecho", "redirect", "halt", "callstack".
_vm_data* NativeEcho(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeClearEcho(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeRedirect(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeHalt(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeCallStack(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);

// Types and instances: "typeof", "istype", "new".
_vm_data* NativeTypeOf(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeIsType(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeNew(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);

// Access by name: "__prop", "__call", "__call2", "__modulecall".
_vm_data* NativeProp(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeCall(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeCall2(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);
_vm_data* NativeModuleCall(_vm_data* result, IScriptEngine* engine, int32_t argc, _vm_data* argv);

// The type name that "typeof" and "istype" use: "null" for a null object,
// "dummy" for none and unknown codes.
const char* TypeName(const _vm_data& value);

// The running context behind a native's engine; throws when there is none.
CScriptContext& RunningContext(IScriptEngine* engine);
