// The engine's predefined objects and native functions, by exact name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/script_object.h"
#include "common/sstring.h"
#include "common/contracts/script_engine.h"
#include "script/runtime/text_less.h"

// Written while the engine loads and hosts register; read without a lock by runs.
class ScriptRegistry {
 public:
  ScriptRegistry() = default;
  ScriptRegistry(const ScriptRegistry&) = delete;
  ScriptRegistry& operator=(const ScriptRegistry&) = delete;
  ~ScriptRegistry() { ClearRegistry(); }

  // Holds one reference per stored object; replacing releases the old object once.
  // The object is shared by every run, a class object of SetRunObject included.
  IScriptObject* SetObject(const char* name, IScriptObject* object);
  // A class object that each run makes for itself from the class library's root,
  // so what a page stores in it lives as long as the page and no two runs share it.
  using RunObjectMaker = std::function<IScriptObject*()>;
  void SetRunObject(const char* name, RunObjectMaker make);
  // A new object (count 0) for a slot found by FindObject; null without memory.
  IScriptObject* MakeRunObject(int32_t slot) const;
  void SetNative(const char* name, NativeFunction function);
  // False when the name is not registered; a name may be registered with null.
  // For a run's own class object, object is null and runSlot (when asked) its slot.
  bool FindObject(const char* name, IScriptObject** object, int32_t* runSlot = nullptr) const;
  bool FindNative(const char* name, NativeFunction* function) const;
  void ClearRegistry();

 private:
  struct Entry {
    IScriptObject* object = nullptr;  // one reference
    int32_t runSlot = -1;             // made per run when not negative
  };
  // Pages name predefined objects and natives at every use: found by a hash of the
  // text, not by comparing it down a tree. Keys view the texts of the maps' keys.
  struct TextHash {
    size_t operator()(std::string_view text) const {
      uint64_t hash = 14695981039346656037u;
      for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      return static_cast<size_t>(hash);
    }
  };
  template <class Value>
  using ByText = std::unordered_map<std::string_view, Value*, TextHash>;
  static std::string_view Key(const char* name) { return name ? std::string_view(name) : std::string_view(); }
  // Indexes an entry just added to map; without memory for that, takes it out again.
  template <class Value, class Map>
  static void Index(ByText<Value>& index, Map& map, typename Map::iterator added) {
    try {
      index.try_emplace(added->first.View(), &added->second);
    } catch (...) {
      map.erase(added);
      throw;
    }
  }

  std::map<sstring, Entry, TextLess> objects_;
  ByText<Entry> objectsByText_;
  std::vector<RunObjectMaker> makers_;
  std::map<sstring, NativeFunction, TextLess> natives_;
  ByText<NativeFunction> nativesByText_;
};
