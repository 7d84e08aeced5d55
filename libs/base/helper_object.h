// The helper object ("tool"): new identifiers, JSON text and HTML encoding.
#pragma once

#include "common/script_object_impl.h"
#include "common/contracts/vybase.h"

class IHelperImpl final : public ScriptObjectBase<IHelper> {
 public:
  const char* GetTypeName() override { return "helper"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char*, _vm_data) override {}
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  void* QueryContract(int32_t kind) override;

  IScriptString* NewGUID() override;
};
