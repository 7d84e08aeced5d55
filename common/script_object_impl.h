// Base implementations of the script object interfaces: counting, kind flags
// and the default answers every library's objects start from.
#pragma once

#include <atomic>
#include <type_traits>
#include <typeinfo>

#include "common/script_object.h"
#include "common/value_conversions.h"

// Throw the default failures as exception objects (code 1).
[[noreturn]] void ThrowNotImplementedProp(const char* verb, const char* type, const char* name);
[[noreturn]] void ThrowNotImplementedCall(const char* type, const char* name);
[[noreturn]] void ThrowNotImplementedIndex(const char* verb, const char* type);
IScriptString* AddressText(const void* object);
// The built-in methods of every plain object: ToString and the member lists.
_vm_data* CallObjectDefaults(IScriptObject* self, _vm_data* out, const char* name, int32_t argc,
                             _vm_data* argv);
// Collections and enumerables answer ToString only.
_vm_data* CallCollectionDefaults(IScriptObject* self, _vm_data* out, const char* name);

// The answer of QueryContract for an object whose most derived contract is Interface:
// that interface and the collection layers below it.
template <class Interface>
void* ContractAnswer(Interface* self, int32_t kind) {
  if constexpr (requires { Interface::kContract; }) {
    if (kind == Interface::kContract) return self;
  }
  if constexpr (std::is_base_of_v<IScriptEnumable, Interface>) {
    if (kind == CK_ENUMABLE) return static_cast<IScriptEnumable*>(self);
  }
  if constexpr (std::is_base_of_v<IScriptCollection, Interface>) {
    if (kind == CK_COLLECTION) return static_cast<IScriptCollection*>(self);
  }
  return nullptr;
}

// The object as T when its class is exactly T, a final class of the calling library, else
// null. Such objects are made only there, so its one type record identifies them: a pointer
// test, where a dynamic_cast walks the class tree and may compare type names.
template <class T, class From>
T* OwnObjectOf(From* object) {
  static_assert(std::is_final_v<T>, "only a final class is recognised by its exact type");
  return object && &typeid(*object) == &typeid(T) ? static_cast<T*>(object) : nullptr;
}

// Interlocked counting for any script interface; the object deletes itself at 0.
template <class Interface>
class ScriptCounted : public Interface {
 public:
  ScriptCounted() = default;
  ScriptCounted(const ScriptCounted&) = delete;
  ScriptCounted& operator=(const ScriptCounted&) = delete;

  int32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t Release() override {
    int32_t n = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }
  int32_t Unref() override { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

  virtual ~ScriptCounted() = default;

 private:
  std::atomic<int32_t> count_{0};
};

// Counted base of engine and library objects that scripts do not call as objects.
class VY_SHARED IScriptUnknownImpl : public ScriptCounted<IScriptUnknown> {
 public:
  const char* GetTypeName() override { return "unknown"; }
  int32_t IsObject() override { return 0; }
  int32_t IsUserObject() override { return 0; }
  int32_t IsCollection() override { return 0; }
  int32_t IsEnumable() override { return 0; }
};

// Defaults of IScriptObject for any interface derived from it.
template <class Interface = IScriptObject>
class ScriptObjectBase : public ScriptCounted<Interface> {
 public:
  const char* GetTypeName() override { return "object"; }
  int32_t IsObject() override { return 1; }
  int32_t IsUserObject() override { return 0; }
  int32_t IsCollection() override { return 0; }
  int32_t IsEnumable() override { return 0; }

  _vm_data* GetProp(_vm_data*, const char* name) override {
    ThrowNotImplementedProp("GetProp", this->GetTypeName(), name);
  }
  void SetProp(const char* name, _vm_data) override {
    ThrowNotImplementedProp("SetProp", this->GetTypeName(), name);
  }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override {
    return CallObjectDefaults(this, out, name, argc, argv);
  }
  IScriptString* ToString() override { return AddressText(this); }
  int32_t CanOperate(int32_t) override { return 0; }
  int32_t GetMemberVarCount() override { return 0; }
  IScriptString* GetMemberVar(int32_t) override { return NewTextObject(nullptr); }
  int32_t GetMemberFunctionCount() override { return 0; }
  IScriptString* GetMemberFunction(int32_t) override { return NewTextObject(nullptr); }
  _vm_data* Operate(_vm_data* out, int32_t, _vm_data) override {
    *out = VmInt(0);
    return out;
  }
  void* QueryContract(int32_t kind) override { return ContractAnswer<Interface>(this, kind); }
  const _vm_data* PeekElement(_vm_data) override { return nullptr; }
  _vm_data* PlainElement(_vm_data) override { return nullptr; }
  const _vm_data* PeekTextElement(const char*, int32_t) override { return nullptr; }
  bool StoreTextElement(const char*, int32_t, _vm_data) override { return false; }
};

// Defaults of IScriptCollection.
template <class Interface = IScriptCollection>
class ScriptCollectionBase : public ScriptObjectBase<Interface> {
 public:
  const char* GetTypeName() override { return "collection"; }
  int32_t IsCollection() override { return 1; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t, _vm_data*) override {
    return CallCollectionDefaults(this, out, name);
  }
  _vm_data* GetArrayProp(_vm_data*, _vm_data) override {
    ThrowNotImplementedIndex("GetArrayProp", this->GetTypeName());
  }
  void SetArrayProp(_vm_data, _vm_data) override {
    ThrowNotImplementedIndex("SetArrayProp", this->GetTypeName());
  }
  int32_t GetCount() override { ThrowNotImplementedCall(this->GetTypeName(), "GetCount"); }
  void Clear() override { ThrowNotImplementedCall(this->GetTypeName(), "Clear"); }
  void Add(_vm_data) override { ThrowNotImplementedCall(this->GetTypeName(), "Add"); }
  void Remove(_vm_data) override { ThrowNotImplementedCall(this->GetTypeName(), "Remove"); }
};

// Defaults of IScriptEnumable.
template <class Interface = IScriptEnumable>
class ScriptEnumableBase : public ScriptCollectionBase<Interface> {
 public:
  const char* GetTypeName() override { return "enumable"; }
  int32_t IsEnumable() override { return 1; }
  _vm_data* Iterator(_vm_data*) override { ThrowNotImplementedCall(this->GetTypeName(), "Iterator"); }
  _vm_data* NextIterator(_vm_data*, _vm_data) override {
    ThrowNotImplementedCall(this->GetTypeName(), "NextIterator");
  }
  _vm_data* Each(_vm_data*, _vm_data) override { ThrowNotImplementedCall(this->GetTypeName(), "Each"); }
  bool IsEnd(_vm_data) override { ThrowNotImplementedCall(this->GetTypeName(), "IsEnd"); }
  void RemoveIterator(_vm_data) override {
    ThrowNotImplementedCall(this->GetTypeName(), "RemoveIterator");
  }
  // Shows no walk row.
  _vm_data* WalkPlace(_vm_data* out, _vm_data iterator, uint32_t) override {
    *out = iterator;
    return out;
  }
};

// The named bases that libraries derive their objects from.
class VY_SHARED IScriptObjectImpl : public ScriptObjectBase<IScriptObject> {};
class VY_SHARED IScriptCollectionImpl : public ScriptCollectionBase<IScriptCollection> {};
class VY_SHARED IScriptEnumableImpl : public ScriptEnumableBase<IScriptEnumable> {};
