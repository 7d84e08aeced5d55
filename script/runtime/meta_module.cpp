// The root of a compiled page.
#include "script/runtime/meta_module.h"

VmDataImpl CMetaModule::Execute(CScriptContext& context) const {
  // A module without a main frame has nothing to run.
  if (mainFrame_) mainFrame_->Execute(context);
  return NullValue();
}

const sstring& CMetaModule::GetString(int32_t index) const {
  static const sstring kEmpty;
  if (index < 0 || index >= strings_.GetCount()) return kEmpty;
  return strings_[index];
}

int32_t CMetaModule::AppendString(const sstring& text) {
  strings_.Append(text);
  return strings_.GetCount() - 1;
}

const CMetaClass* CMetaModule::FindClass(const char* name) const {
  auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : found->second.get();
}

const CMetaFunction* CMetaModule::FindFunction(const char* name) const {
  auto found = functions_.find(name);
  return found == functions_.end() ? nullptr : found->second.get();
}
