// The script global "vo": the form fields, query parameters and cookies of the current
// request, read as properties; assigning a property sends a cookie.
#pragma once

#include "common/script_object_impl.h"

class Script_ViewObject : public IScriptObjectImpl {
 public:
  const char* GetTypeName() override { return "ViewObject"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  // Query parameters, then form parameters, then cookies.
  int32_t GetMemberVarCount() override;
  IScriptString* GetMemberVar(int32_t index) override;
};
