// The engine's predefined objects and native functions.
#include "script/runtime/registry.h"

IScriptObject* ScriptRegistry::SetObject(const char* name, IScriptObject* object) {
  auto found = objects_.find(name);
  if (found == objects_.end()) {
    objects_.emplace(sstring(name), object);
    if (object) object->AddRef();
    return object;
  }
  IScriptObject* old = found->second;
  if (old == object) return object;
  if (object) object->AddRef();
  found->second = object;
  if (old) old->Release();
  return object;
}

void ScriptRegistry::SetNative(const char* name, NativeFunction function) {
  natives_.insert_or_assign(sstring(name), function);
}

bool ScriptRegistry::FindObject(const char* name, IScriptObject** object) const {
  auto found = objects_.find(name);
  if (found == objects_.end()) return false;
  *object = found->second;
  return true;
}

bool ScriptRegistry::FindNative(const char* name, NativeFunction* function) const {
  auto found = natives_.find(name);
  if (found == natives_.end()) return false;
  *function = found->second;
  return true;
}

void ScriptRegistry::ClearRegistry() {
  for (auto& entry : objects_) {
    IScriptObject* object = entry.second;
    entry.second = nullptr;
    if (object) object->Release();
  }
  objects_.clear();
  natives_.clear();
}
