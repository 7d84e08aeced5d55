// The engine's predefined objects and native functions, by exact name.
#pragma once

#include <map>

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
  IScriptObject* SetObject(const char* name, IScriptObject* object);
  void SetNative(const char* name, NativeFunction function);
  // False when the name is not registered; a name may be registered with null.
  bool FindObject(const char* name, IScriptObject** object) const;
  bool FindNative(const char* name, NativeFunction* function) const;
  void ClearRegistry();

 private:
  std::map<sstring, IScriptObject*, TextLess> objects_;
  std::map<sstring, NativeFunction, TextLess> natives_;
};
