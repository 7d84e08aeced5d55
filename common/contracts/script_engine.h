// The face of a running script context that native functions receive.
#pragma once

#include "common/script_object.h"

class VY_SHARED IScriptEngine : public IScriptUnknown {
 public:
  // A module handle with count 0, or null.
  virtual IScriptUnknown* Compile(IScriptString* source) = 0;
  // 0 when the module ran to its end (a halt included), 1 on an error.
  virtual int32_t Execute(IScriptUnknown* module, IScriptString* output, IScriptString* error) = 0;
  virtual void Echo(IScriptString* text) = 0;
  virtual void ClearEcho() = 0;
  [[noreturn]] virtual void Halt() = 0;
  virtual ~IScriptEngine() = default;
  // Kept for the position of the operations; nothing calls them.
  virtual int32_t Reserved1() = 0;
  virtual int32_t Reserved2() = 0;
};

// A native function: fills result (without a reference of its own) and returns it.
using NativeFunction = _vm_data* (*)(_vm_data* result, IScriptEngine* context, int32_t argc, _vm_data* argv);
