// VmDataImpl: the value record with ownership of the object or string it points to.
#pragma once

#include "common/script_object.h"
#include "common/sstring.h"

// Same 16-byte layout as _vm_data, so arrays of it pass as argument arrays.
class VmDataImpl : public _vm_data {
 public:
  VmDataImpl() { type = VT_NONE; reserved = 0; raw = 0; }
  VmDataImpl(int32_t t, uint64_t payload) { Init(MakeVm(t, payload)); }
  VmDataImpl(const _vm_data& v) { Init(v); }  // NOLINT: plain records convert implicitly
  VmDataImpl(const VmDataImpl& v) : _vm_data() { Init(v); }
  VmDataImpl(VmDataImpl&& v) noexcept : _vm_data(v) { v.type = VT_NONE; v.raw = 0; }
  ~VmDataImpl() { Clear(); }
  VmDataImpl& operator=(const _vm_data& v) { Assign(v); return *this; }
  VmDataImpl& operator=(const VmDataImpl& v) { Assign(v); return *this; }
  VmDataImpl& operator=(VmDataImpl&& v) noexcept;

  // Assigning a value its own object or string neither releases nor adds a reference.
  void Assign(const _vm_data& v);
  void Set(int32_t t, uint64_t payload) { Assign(MakeVm(t, payload)); }
  void Clear();  // back to none, releasing what was held

  // The text form of a value.
  static sstring ToString(const _vm_data& v);

 private:
  void Init(const _vm_data& v) {
    type = v.type;
    reserved = 0;
    raw = v.raw;
    AddRefPayload();
  }
  void AddRefPayload();
  // Releases what was held and takes incoming, whose reference is already counted.
  void Replace(const _vm_data& incoming);
};
static_assert(sizeof(VmDataImpl) == sizeof(_vm_data));

sstring IntToString(int32_t value);
sstring UIntToString(uint32_t value);
sstring Int64ToString(int64_t value);
sstring DoubleToString(double value);
