// Array: the script list of values, filled by "Add", "+" or the collection's add.
#pragma once

#include <vector>

#include "common/page_memory.h"
#include "common/script_object_impl.h"
#include "common/vm_data.h"
#include "common/contracts/vybase.h"

class IArrayImpl final : public ScriptEnumableBase<IArray> {
 public:
  // The root makes class objects; "Create" makes instances.
  // Its walk is the element row: iterators are indexes, stepped by one, ending at the count.
  explicit IArrayImpl(bool created = false) : created_(created) {
    WalkElementRow();
    // The class object's Add fails: only made arrays take the engine's own Add and Count.
    if (created) ShowRowList();
  }
  ~IArrayImpl() override;

  const char* GetTypeName() override { return "Array"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char*, _vm_data) override {}
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  void* QueryContract(int32_t kind) override;
  IScriptString* ToString() override;
  int32_t CanOperate(int32_t op) override { return op == OP_ADD; }
  _vm_data* Operate(_vm_data* out, int32_t op, _vm_data other) override;

  _vm_data* GetArrayProp(_vm_data* out, _vm_data key) override;
  void SetArrayProp(_vm_data key, _vm_data value) override;
  int32_t GetCount() override { return static_cast<int32_t>(elements_.size()); }
  void Clear() override;
  void Add(_vm_data value) override {
    if (elements_.size() == elements_.capacity()) Grow();
    elements_.emplace_back(value);
    KeepRow();
  }
  void Remove(_vm_data key) override;
  const _vm_data* PeekElement(_vm_data key) override {
    // An int in range: any other index goes through its int value, which may fail.
    if (key.type != VT_INT || static_cast<uint32_t>(key.i) >= elements_.size()) return nullptr;
    return &elements_[static_cast<uint32_t>(key.i)];
  }
  _vm_data* PlainElement(_vm_data key) override {
    if (key.type != VT_INT || static_cast<uint32_t>(key.i) >= elements_.size()) return nullptr;
    _vm_data& element = elements_[static_cast<uint32_t>(key.i)];
    return HoldsReference(element) ? nullptr : &element;
  }

  _vm_data* Iterator(_vm_data* out) override;
  _vm_data* NextIterator(_vm_data* out, _vm_data iterator) override;
  _vm_data* Each(_vm_data* out, _vm_data iterator) override;
  bool IsEnd(_vm_data iterator) override;
  void RemoveIterator(_vm_data iterator) override { Remove(iterator); }

 private:
  struct Members;  // the member table, beside the members
  // "Remove" finds elements by type and payload, never by converting.
  static bool SameValue(const _vm_data& element, const _vm_data& wanted);
  void RemoveFirstEqual(const _vm_data& wanted);
  size_t CheckedIndex(const _vm_data& key, const char* message);
  // After every change of the elements' place or count: the engine reads the row.
  void KeepRow() { SetRow(elements_.data(), static_cast<uint32_t>(elements_.size())); }
  // Room for more elements, counted against the running page's memory before it is made.
  void Grow();
  static_assert(sizeof(VmDataImpl) == sizeof(_vm_data), "the elements are records one after another");
  static constexpr size_t kFirstRoom = 8;

  std::vector<VmDataImpl> elements_;
  bool created_;
};
