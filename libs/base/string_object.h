// String: text functions that scripts call on the object registered as "string".
#pragma once

#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/contracts/vybase.h"

class IStringImpl final : public ScriptObjectBase<IString> {
 public:
  const char* GetTypeName() override { return "String"; }
  _vm_data* GetProp(_vm_data*, const char* name) override;
  void SetProp(const char*, _vm_data) override {}
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  void* QueryContract(int32_t kind) override;
  IScriptString* ToString() override;

 private:
  sstring text_;  // never filled: the methods work on their arguments
};
