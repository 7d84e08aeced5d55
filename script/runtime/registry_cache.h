// The registry's answers for the names one run uses. Pages name predefined objects
// and natives at every use, and the registry does not change while pages run, so a
// run asks it once per name: kept by the address of the module's text of the name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/contracts/script_methods.h"
#include "script/runtime/registry.h"

class RegistryCache {
 public:
  // As ScriptRegistry::FindObject and FindNative; registry may be null.
  bool FindObject(const ScriptRegistry* registry, const char* name, IScriptObject** object, int32_t* runSlot) {
    Entry& entry = objects_[SlotOf(name)];
    if (entry.name != name) [[unlikely]] {
      entry.object = nullptr;
      entry.runSlot = -1;
      entry.found = registry && registry->FindObject(name, &entry.object, &entry.runSlot);
      entry.name = name;
    }
    *object = entry.object;
    *runSlot = entry.runSlot;
    return entry.found;
  }
  bool FindNative(const ScriptRegistry* registry, const char* name, NativeFunction* function) {
    Native& entry = natives_[SlotOf(name)];
    if (entry.name != name) [[unlikely]] {
      entry.function = nullptr;
      entry.found = registry && registry->FindNative(name, &entry.function);
      entry.name = name;
    }
    *function = entry.function;
    return entry.found;
  }
  // A library object a bare name gives the run (no variable holding it), with its
  // methods' table; object null when the name gives none.
  struct Library {
    int32_t name = -1;  // a CMetaModule::NameId number
    IScriptObject* object = nullptr;
    const IScriptMethods* methods = nullptr;
  };
  // The library kept for the name number, or null when none is kept.
  const Library* FindLibrary(int32_t name) const {
    const Library& entry = libraries_[static_cast<uint32_t>(name) % kSlots];
    return entry.name == name ? &entry : nullptr;
  }
  const Library* KeepLibrary(int32_t name, IScriptObject* object, const IScriptMethods* methods) {
    Library& entry = libraries_[static_cast<uint32_t>(name) % kSlots];
    entry = Library{name, object, methods};
    return &entry;
  }
  // When the run's own class objects go: a name may give a new one after.
  void ForgetLibraries() { libraries_ = {}; }
  // When the texts may belong to another module.
  void Clear() {
    objects_ = {};
    natives_ = {};
    libraries_ = {};
  }

 private:
  static constexpr size_t kSlots = 32;
  struct Entry {
    const char* name = nullptr;
    IScriptObject* object = nullptr;
    int32_t runSlot = -1;
    bool found = false;
  };
  struct Native {
    const char* name = nullptr;
    NativeFunction function = nullptr;
    bool found = false;
  };
  static size_t SlotOf(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 4) % kSlots; }

  std::array<Entry, kSlots> objects_{};
  std::array<Native, kSlots> natives_{};
  std::array<Library, kSlots> libraries_{};
};
