// Value conversions and new string objects.
#include "common/value_conversions.h"

#include <cstdlib>

#include "common/counted.h"

int32_t ValueToInt(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c;
    case VT_BOOL: return VmBoolOf(v) ? 1 : 0;
    case VT_INT: return v.i;
    case VT_LONG: return static_cast<int32_t>(v.l);
    case VT_DOUBLE: return TruncateDouble<int32_t>(v.d);
    case VT_OBJECT:
    case VT_STRING: return ValueText(v).ToInt();
    default: return 0;
  }
}

int64_t ValueToLong(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c;
    case VT_BOOL: return VmBoolOf(v) ? 1 : 0;
    case VT_INT: return v.i;
    case VT_LONG: return v.l;
    case VT_DOUBLE: return TruncateDouble<int64_t>(v.d);
    case VT_OBJECT:
    case VT_STRING: return TextToInt64(ValueText(v).c_str());
    default: return 0;
  }
}

double ValueToDouble(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c;
    case VT_BOOL: return VmBoolOf(v) ? 1.0 : 0.0;
    case VT_INT: return v.i;
    case VT_LONG: return static_cast<double>(v.l);
    case VT_DOUBLE: return v.d;
    case VT_OBJECT:
    case VT_STRING: return ValueText(v).ToDouble();
    default: return 0.0;
  }
}

sstring ValueText(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return IntToString(v.c);
    case VT_BOOL: return sstring(VmBoolOf(v) ? "1" : "0");
    case VT_INT: return IntToString(v.i);
    case VT_LONG: return Int64ToString(v.l);
    case VT_DOUBLE: return DoubleToString(v.d);
    case VT_OBJECT: {
      sstring text;
      if (v.o) text.AssignPointer(v.o->ToString());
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

// strtoll clamps to the int64 range by itself.
int64_t TextToInt64(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

namespace {

template <class Unsigned>
sstring DigitsOf(Unsigned magnitude, bool negative) {
  char buffer[24];
  buffer[23] = 0;
  return sstring(WriteDecimal(buffer + 23, magnitude, negative));
}

}  // namespace

sstring IntToString(int32_t value) { return DigitsOf(MagnitudeOf(value), value < 0); }

sstring UIntToString(uint32_t value) { return DigitsOf(value, false); }

sstring Int64ToString(int64_t value) { return DigitsOf(MagnitudeOf(value), value < 0); }

sstring DoubleToString(double value) { return sstring::FromFormat("%.*G", 6, value); }

ValueTextView::ValueTextView(const _vm_data& v) {
  char* end = digits_ + sizeof digits_;
  const char* begin = nullptr;
  switch (v.type) {
    case VT_STRING: view_ = TextOf(v.s); return;
    case VT_CHAR: begin = WriteDecimal(end, MagnitudeOf(int32_t{v.c}), v.c < 0); break;
    case VT_INT: begin = WriteDecimal(end, MagnitudeOf(v.i), v.i < 0); break;
    case VT_LONG: begin = WriteDecimal(end, MagnitudeOf(v.l), v.l < 0); break;
    default:
      held_ = ValueText(v);
      view_ = held_.View();
      return;
  }
  view_ = std::string_view(begin, static_cast<size_t>(end - begin));
}

IScriptString* NewTextObject(const char* text) {
  if (!text || !*text) return AtCountZero(sobject<IScriptString>(sstring::NewStringObject()).Leak());
  return sstring(text).Detach();
}

VmDataImpl TextValue(const sstring& text) {
  return VmDataImpl(VmString(text.get() ? text.get() : NewTextObject(nullptr)));
}
