// The engine's predefined objects and native functions.
#include "script/runtime/registry.h"

// A new name is added and indexed before the object is stored, so if indexing throws, the entry is
// erased and no reference is taken.
IScriptObject* ScriptRegistry::SetObject(const char* name, IScriptObject* object) {
  auto found = objects_.find(name);
  if (found == objects_.end()) {
    auto added = objects_.emplace(sstring(name), Entry{}).first;
    Index(objectsByText_, objects_, added);
    added->second.object = object;
    if (object) object->AddRef();
    return object;
  }
  Entry& entry = found->second;
  // Setting a name again, even to the same object, makes it shared: a slot set by SetRunObject is
  // dropped.
  entry.runSlot = -1;
  IScriptObject* old = entry.object;
  if (old == object) return object;
  // The new reference is taken before the old one is released, so the old object's release cannot
  // end the new one.
  if (object) object->AddRef();
  entry.object = object;
  if (old) old->Release();
  return object;
}

void ScriptRegistry::SetRunObject(const char* name, RunObjectMaker make) {
  SetObject(name, nullptr);
  makers_.push_back(std::move(make));
  // The name points at its maker's index; the first maker registered gets slot 0.
  objects_.find(name)->second.runSlot = static_cast<int32_t>(makers_.size() - 1);
}

IScriptObject* ScriptRegistry::MakeRunObject(int32_t slot) const {
  // FindObject gives -1 for shared objects, which yields null here, as an empty maker does.
  if (slot < 0 || slot >= static_cast<int32_t>(makers_.size())) return nullptr;
  const RunObjectMaker& make = makers_[slot];
  return make ? make() : nullptr;
}

void ScriptRegistry::SetNative(const char* name, NativeFunction function) {
  auto [stored, added] = natives_.insert_or_assign(sstring(name), function);
  // Only a new name is indexed; replacing keeps the map node whose value the index already points
  // at.
  if (added) Index(nativesByText_, natives_, stored);
}

bool ScriptRegistry::FindObject(const char* name, IScriptObject** object, int32_t* runSlot) const {
  // A null name looks up the empty text.
  auto found = objectsByText_.find(Key(name));
  if (found == objectsByText_.end()) return false;
  *object = found->second->object;
  if (runSlot) *runSlot = found->second->runSlot;
  return true;
}

bool ScriptRegistry::FindNative(const char* name, NativeFunction* function) const {
  auto found = nativesByText_.find(Key(name));
  if (found == nativesByText_.end()) return false;
  *function = *found->second;
  return true;
}

void ScriptRegistry::ClearRegistry() {
  for (auto& entry : objects_) {
    IScriptObject* object = entry.second.object;
    entry.second.object = nullptr;
    if (object) object->Release();
  }
  // The indexes are cleared before the maps, since they view the maps' keys and point at their
  // values.
  objectsByText_.clear();
  objects_.clear();
  makers_.clear();
  nativesByText_.clear();
  natives_.clear();
}
