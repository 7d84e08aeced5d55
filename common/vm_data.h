// VmDataImpl: the value record with ownership of the object or string it points
// to, the one way a value holds and drops its reference. The engine makes and
// drops one for nearly every step of a run, and most hold no reference at all,
// so the test for one is made here, inline, before anything is called.
#pragma once

#include "common/script_object.h"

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

// Same 16-byte layout as _vm_data, so arrays of it pass as argument arrays.
class VmDataImpl : public _vm_data {
 public:
  VmDataImpl() : _vm_data(MakeVm(VT_NONE)) {}
  VmDataImpl(const _vm_data& v) : _vm_data(MakeVm(v.type, v.raw)) { HoldValue(*this); }  // NOLINT: records convert
  VmDataImpl(const VmDataImpl& v) : VmDataImpl(static_cast<const _vm_data&>(v)) {}
  VmDataImpl(VmDataImpl&& v) noexcept : _vm_data(MakeVm(v.type, v.raw)) { v.Forget(); }
  ~VmDataImpl() { DropValue(*this); }

  VmDataImpl& operator=(const _vm_data& v) {
    Assign(v);
    return *this;
  }
  VmDataImpl& operator=(const VmDataImpl& v) {
    Assign(v);
    return *this;
  }
  VmDataImpl& operator=(VmDataImpl&& v) noexcept {
    // Emptied before ours goes, since ours may own the source.
    const _vm_data incoming = v;
    v.Forget();
    Replace(incoming);
    return *this;
  }

  // A value's own object or string changes no count, and the new reference is
  // taken before the old one is given back, so a value that holds the only
  // reference to its replacement's owner stays valid.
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
  // Takes a record whose reference is already owned. The new value is stored
  // before the old one is given back, and this value is not touched after: the
  // release may run a script that writes this slot again (that write stands) or
  // frees the container that holds it.
  void Replace(const _vm_data& owned) {
    const _vm_data old = *this;
    type = owned.type;
    reserved = 0;
    raw = owned.raw;
    DropValue(old);
  }
};
static_assert(sizeof(VmDataImpl) == sizeof(_vm_data));

// The reference the record carries is given up without destroying its object,
// so a new object reaches the receiver at count 0 and the receiver takes the
// first reference.
inline _vm_data AtCountZero(_vm_data owned) {
  if (owned.type == VT_OBJECT && owned.o) owned.o->Unref();
  else if (owned.type == VT_STRING && owned.s) owned.s->Unref();
  return owned;
}
