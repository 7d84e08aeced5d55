// The value an executed node gives to its caller: a value record that holds one
// reference to its object or string, as NodeValue does. Nodes make and drop one
// for nearly every step of a run, and most hold no reference at all, so the test
// for one is made here, inline, before anything is called.
#pragma once

#include <utility>

#include "common/vm_data.h"

// Taking and giving back the one reference a held object or string value owns.
inline bool HoldsReference(const _vm_data& v) { return (v.type == VT_OBJECT || v.type == VT_STRING) && v.raw; }
inline void HoldValue(const _vm_data& v) {
  if (!HoldsReference(v)) return;
  if (v.type == VT_OBJECT) {
    v.o->AddRef();
  } else {
    v.s->AddRef();
  }
}
inline void DropValue(const _vm_data& v) {
  if (!HoldsReference(v)) return;
  if (v.type == VT_OBJECT) {
    v.o->Release();
  } else {
    v.s->Release();
  }
}

class NodeValue : public _vm_data {
 public:
  NodeValue() : _vm_data(MakeVm(VT_NONE)) {}
  NodeValue(const _vm_data& v) : _vm_data(MakeVm(v.type, v.raw)) { HoldValue(*this); }  // NOLINT: records convert
  NodeValue(const NodeValue& v) : NodeValue(static_cast<const _vm_data&>(v)) {}
  NodeValue(NodeValue&& v) noexcept : _vm_data(MakeVm(v.type, v.raw)) { v.Forget(); }
  ~NodeValue() { DropValue(*this); }

  NodeValue& operator=(const _vm_data& v) {
    Assign(v);
    return *this;
  }
  NodeValue& operator=(const NodeValue& v) {
    Assign(v);
    return *this;
  }
  NodeValue& operator=(NodeValue&& v) noexcept {
    // Emptied before ours goes, since ours may own the source.
    const _vm_data incoming = v;
    v.Forget();
    Replace(incoming);
    return *this;
  }

  // As NodeValue::Assign: a value's own object or string changes no count, and the
  // new reference is taken before the old one is given back.
  void Assign(const _vm_data& v) {
    if (HoldsReference(*this) && type == v.type && raw == v.raw) return;
    HoldValue(v);
    Replace(v);
  }
  // Back to none, giving back the reference.
  void Clear() { Replace(MakeVm(VT_NONE)); }
  // The reference leaves with the record: this value becomes none without a release.
  _vm_data Detach() {
    const _vm_data out = MakeVm(type, raw);
    Forget();
    return out;
  }

 private:
  void Forget() {
    type = VT_NONE;
    raw = 0;
  }
  // Takes a record whose reference is already owned. As in NodeValue, the value
  // reads none while the old one is given back.
  void Replace(const _vm_data& owned) {
    const _vm_data old = *this;
    Forget();
    DropValue(old);
    type = owned.type;
    reserved = 0;
    raw = owned.raw;
  }
};
static_assert(sizeof(NodeValue) == sizeof(_vm_data));
