// Map: script values keyed by text, walked in the common library's text order.
#pragma once

#include <map>

#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "common/contracts/vybase.h"

class IMapImpl;
using MapEntries = std::map<sstring, VmDataImpl>;

// A position in one map. Scripts only carry it between enumeration calls; it
// holds no reference to its map, so it must not outlive it.
class _mapIterator final : public ScriptObjectBase<IScriptObject> {
 public:
  _mapIterator(IMapImpl* owner, MapEntries::iterator position, MapEntries::iterator end)
      : owner_(owner), position_(position), end_(end) {}

  const char* GetTypeName() override { return "_mapIterator"; }
  int32_t IsObject() override { return 0; }

  bool AtEnd() const { return position_ == end_; }
  bool BelongsTo(const IMapImpl* map) const { return owner_ == map; }
  MapEntries::iterator Position() const { return position_; }
  void Advance();
  // Erasing the entry leaves the iterator on the entry after it; the next
  // advance stays there, so a walk that removes as it goes visits every entry.
  void EraseCurrent(MapEntries& entries);

 private:
  IMapImpl* owner_;
  MapEntries::iterator position_;
  MapEntries::iterator end_;
  bool advanced_by_erase_ = false;
};

class IMapImpl final : public ScriptEnumableBase<IMap> {
 public:
  explicit IMapImpl(bool created = false) : created_(created) {}
  ~IMapImpl() override;

  const char* GetTypeName() override { return "Map"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  void SetProp(const char* name, _vm_data value) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

  _vm_data* GetArrayProp(_vm_data* out, _vm_data key) override;
  void SetArrayProp(_vm_data key, _vm_data value) override;
  int32_t GetCount() override { return static_cast<int32_t>(entries_.size()); }
  void Clear() override;
  void Add(_vm_data) override { ThrowNotImplementedCall(GetTypeName(), "Add"); }
  void Remove(_vm_data) override { ThrowNotImplementedCall(GetTypeName(), "Remove"); }

  _vm_data* Iterator(_vm_data* out) override;
  _vm_data* NextIterator(_vm_data* out, _vm_data iterator) override;
  _vm_data* Each(_vm_data* out, _vm_data iterator) override;
  bool IsEnd(_vm_data iterator) override;
  void RemoveIterator(_vm_data iterator) override;

  IScriptString* GetKey(_vm_data iterator) override;
  _vm_data* Find(_vm_data* out, const char* key) override;

  bool IsCreated() const { return created_; }

 private:
  struct Members;  // the member table, beside the members
  void RequireCreated() const;
  static sstring KeyOf(const _vm_data& v);
  _vm_data* NewIterator(_vm_data* out, MapEntries::iterator position);

  MapEntries entries_;
  bool created_;
};
