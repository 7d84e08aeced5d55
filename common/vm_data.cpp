// Owning values and their text forms.
#include "common/vm_data.h"

namespace {

void AddRefHeld(const _vm_data& v) {
  // Only an object or a string with a non-null pointer carries a count; numbers and none are left
  // alone.
  if (v.type == VT_OBJECT && v.o) v.o->AddRef();
  else if (v.type == VT_STRING && v.s) v.s->AddRef();
}

void ReleaseHeld(const _vm_data& v) {
  if (v.type == VT_OBJECT && v.o) v.o->Release();
  else if (v.type == VT_STRING && v.s) v.s->Release();
}

}  // namespace

void VmDataImpl::AddRefPayload() { AddRefHeld(*this); }

void VmDataImpl::Clear() {
  // The old record is copied and this value set to none before the release, so code run by that
  // release sees none here.
  const _vm_data old = MakeVm(type, raw);
  type = VT_NONE;
  raw = 0;
  ReleaseHeld(old);
}

void VmDataImpl::Assign(const _vm_data& v) {
  // Replacing a held object or string with itself changes no count.
  bool sameHeld = (type == VT_OBJECT || type == VT_STRING) && type == v.type && raw == v.raw;
  if (sameHeld) return;
  // Take the new reference before dropping the old one, so a value that holds
  // the only reference to its replacement's owner stays valid.
  const _vm_data incoming = v;
  AddRefHeld(incoming);
  Replace(incoming);
}

VmDataImpl& VmDataImpl::operator=(VmDataImpl&& v) noexcept {
  if (this == &v) return *this;
  // Empty the source before releasing ours, which may own the source.
  const _vm_data incoming = v;
  v.type = VT_NONE;
  v.raw = 0;
  Replace(incoming);
  return *this;
}

void VmDataImpl::Replace(const _vm_data& incoming) {
  // Clear gives back the old reference first. Only then is the incoming record stored, and the
  // caller already owns its reference.
  Clear();
  type = incoming.type;
  reserved = 0;
  raw = incoming.raw;
}

// Gives the same text forms as ValueText, but numbers go through IntToString, Int64ToString and
// DoubleToString.
sstring VmDataImpl::ToString(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return IntToString(v.c);
    case VT_BOOL: return sstring(VmBoolOf(v) ? "1" : "0");
    case VT_INT: return IntToString(v.i);
    case VT_LONG: return Int64ToString(v.l);
    case VT_DOUBLE: return DoubleToString(v.d);
    case VT_OBJECT: {
      sstring text;
      if (v.o) {
        IScriptString* s = v.o->ToString();
        text.AssignPointer(s);
      }
      return text;
    }
    case VT_STRING: {
      sstring text;
      text.AssignPointer(v.s);
      return text;
    }
    default: return sstring();
  }
}

namespace {

sstring DigitsOf(uint64_t magnitude, bool negative) {
  // 24 bytes hold the terminator, a sign and the 20 digits of the largest uint64.
  char buffer[24];
  char* p = buffer + sizeof buffer;
  *--p = 0;
  // A do-while is used so that 0 still writes "0".
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) *--p = '-';
  return sstring(p);
}

}  // namespace

sstring IntToString(int32_t value) {
  // 0u minus the value gives INT32_MIN its magnitude of 2147483648 without signed overflow.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return DigitsOf(magnitude, value < 0);
}

sstring UIntToString(uint32_t value) { return DigitsOf(value, false); }

sstring Int64ToString(int64_t value) {
  uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return DigitsOf(magnitude, value < 0);
}

// Six significant digits, with trailing zeros dropped: 0.5 gives "0.5", and 1234567.0 gives
// "1.23457E+06".
sstring DoubleToString(double value) { return sstring::FromFormat("%.*G", 6, value); }
