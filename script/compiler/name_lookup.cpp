// Name look-ups shared by the parser and the code generator.
#include "script/compiler/name_lookup.h"

#include "script/runtime/registry.h"

namespace {

template <class T>
sobject<T> FindNamed(const sobjarray<T>& list, const char* name) {
  for (T* element : list) {
    if (element->name.Equals(name)) return sobject<T>(element);
  }
  return sobject<T>();
}

}  // namespace

sobject<IElemFunction> FindFunction(const IElemModule* module, const char* name) {
  return module ? FindNamed(module->functions, name) : sobject<IElemFunction>();
}

sobject<IElemClass> FindClass(const IElemModule* module, const char* name) {
  return module ? FindNamed(module->classes, name) : sobject<IElemClass>();
}

bool IsPredefinedObject(const ScriptRegistry* registry, const sstring& name) {
  IScriptObject* object = nullptr;
  return registry && registry->FindObject(name.c_str(), &object);
}

bool IsNativeFunction(const ScriptRegistry* registry, const sstring& name) {
  NativeFunction function = nullptr;
  return registry && registry->FindNative(name.c_str(), &function);
}
