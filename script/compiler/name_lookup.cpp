// Name look-ups shared by the parser and the code generator.
#include "script/compiler/name_lookup.h"

#include "script/runtime/registry.h"

namespace {

// Empty names, null or not, are one key.
std::string KeyOf(const char* name) { return name ? name : ""; }

// The index is built lazily: each call indexes only the elements added since the last call, and
// try_emplace keeps the first element of a name, so with functions f, g, f the name f finds
// element 0. A list shorter than what was indexed resets the index and rebuilds it.
template <class T>
sobject<T> FindNamed(const sobjarray<T>& list, ElemNameIndex<T>& index, const char* name) {
  if (index.indexed > list.GetCount()) index = ElemNameIndex<T>();
  for (; index.indexed < list.GetCount(); ++index.indexed) {
    T* element = list[index.indexed];
    index.first.try_emplace(KeyOf(element->name.c_str()), element);
  }
  auto found = index.first.find(KeyOf(name));
  return found == index.first.end() ? sobject<T>() : sobject<T>(found->second);
}

}  // namespace

sobject<IElemFunction> FindFunction(const IElemModule* module, const char* name) {
  return module ? FindNamed(module->functions, module->functionIndex, name) : sobject<IElemFunction>();
}

sobject<IElemClass> FindClass(const IElemModule* module, const char* name) {
  return module ? FindNamed(module->classes, module->classIndex, name) : sobject<IElemClass>();
}

// The found object is discarded; only whether the name is registered matters.
bool IsPredefinedObject(const ScriptRegistry* registry, const sstring& name) {
  IScriptObject* object = nullptr;
  return registry && registry->FindObject(name.c_str(), &object);
}

bool IsNativeFunction(const ScriptRegistry* registry, const sstring& name) {
  NativeFunction function = nullptr;
  return registry && registry->FindNative(name.c_str(), &function);
}
