// Owning values and their text forms.
#include "common/vm_data.h"

#include <cinttypes>
#include <cstdio>

void VmDataImpl::AddRefPayload() {
  if (type == VT_OBJECT && o) o->AddRef();
  else if (type == VT_STRING && s) s->AddRef();
}

void VmDataImpl::Clear() {
  int32_t t = type;
  uint64_t payload = raw;
  type = VT_NONE;
  raw = 0;
  _vm_data old = MakeVm(t, payload);
  if (t == VT_OBJECT && old.o) old.o->Release();
  else if (t == VT_STRING && old.s) old.s->Release();
}

void VmDataImpl::Assign(const _vm_data& v) {
  bool sameHeld = (type == VT_OBJECT || type == VT_STRING) && type == v.type && raw == v.raw;
  if (sameHeld) return;
  // Take the new reference before dropping the old one, so a value that holds
  // the only reference to its replacement's owner stays valid.
  _vm_data incoming = v;
  if (incoming.type == VT_OBJECT && incoming.o) incoming.o->AddRef();
  else if (incoming.type == VT_STRING && incoming.s) incoming.s->AddRef();
  Clear();
  type = incoming.type;
  reserved = 0;
  raw = incoming.raw;
}

VmDataImpl& VmDataImpl::operator=(VmDataImpl&& v) noexcept {
  if (this == &v) return *this;
  // Empty the source before releasing ours, which may own the source.
  _vm_data incoming = v;
  v.type = VT_NONE;
  v.raw = 0;
  Clear();
  type = incoming.type;
  reserved = 0;
  raw = incoming.raw;
  return *this;
}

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
  static const char kDigits[] = "0123456789ABCDEF";
  char buffer[24];
  char* p = buffer + sizeof buffer;
  *--p = 0;
  do {
    *--p = kDigits[magnitude % 10];
    magnitude /= 10;
  } while (magnitude);
  if (negative) *--p = '-';
  return sstring(p);
}

}  // namespace

sstring IntToString(int32_t value) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return DigitsOf(magnitude, value < 0);
}

sstring UIntToString(uint32_t value) { return DigitsOf(value, false); }

sstring Int64ToString(int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%" PRId64, value);
  return sstring(buffer);
}

sstring DoubleToString(double value) { return sstring::FromFormat("%.*G", 6, value); }
