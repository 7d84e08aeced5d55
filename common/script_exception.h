// The exception object: a script object with a code and a description, thrown by pointer.
#pragma once

#include "common/counted.h"
#include "common/script_object_impl.h"
#include "common/script_string_impl.h"

class VY_SHARED IScriptExceptionImpl : public ScriptObjectBase<IScriptException> {
 public:
  IScriptExceptionImpl();                               // code 0, empty description
  explicit IScriptExceptionImpl(const char* text);      // code 1
  IScriptExceptionImpl(int32_t code, const char* text);

  const char* GetTypeName() override { return "exception"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  IScriptString* ToString() override;
  int32_t GetCode() override { return code_; }
  const char* GetDescription() override { return description_->c_str(); }

 private:
  sobject<IScriptStringImpl> description_;
  int32_t code_;
};

// Throws a new exception object (code 1) with the text, by pointer.
[[noreturn]] void ThrowError(const char* text);
// The same with a code of its own.
[[noreturn]] void ThrowErrorCode(int32_t code, const char* text);
// The same with a formatted text; the arguments never act as a format.
[[noreturn]] void ThrowErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));
