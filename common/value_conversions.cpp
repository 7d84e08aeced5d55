// Value conversions and new string objects.
#include "common/value_conversions.h"
#include "common/value_text_view.h"

#include <array>
#include <cstdlib>

#include "common/counted.h"
#include "common/double_text.h"

int32_t ValueToInt(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c;
    case VT_BOOL: return VmBoolOf(v) ? 1 : 0;
    case VT_INT: return v.i;
    // A long keeps only its low 32 bits; doubles alone are clamped, by TruncateDouble.
    case VT_LONG: return static_cast<int32_t>(v.l);
    case VT_DOUBLE: return TruncateDouble<int32_t>(v.d);
    case VT_OBJECT:
    // Objects and strings are read through their text form, and an object's text comes from its
    // ToString.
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
    // The text is parsed in 64 bits, so "5000000000" keeps its value.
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

namespace {

// Room for the longest number text: a sign and 20 digits for a long, 13 bytes for a double.

template <class Unsigned>
std::string_view DecimalText(NumberRoom& room, Unsigned magnitude, bool negative) {
  // WriteDecimal fills backward from the room's end. Magnitude 1234 with negative set writes "34",
  // then "12", then "-", leaving "-1234" in the last five bytes.
  char* end = room + sizeof(room);
  const char* begin = WriteDecimal(end, magnitude, negative);
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

std::string_view DoubleText(NumberRoom& room, double value) {
  static_assert(sizeof(NumberRoom) >= 32);
  // This text starts at the room's first byte, and its length is what WriteDoubleText returns.
  return std::string_view(room, WriteDoubleText(room, value));
}

// The text of a value that is a number of some kind; false for strings, objects and none.
bool NumberText(const _vm_data& v, NumberRoom& room, std::string_view& text) {
  switch (v.type) {
    // The char is widened so that the 32-bit MagnitudeOf is picked; -5 gives magnitude 5 and the
    // text "-5".
    case VT_CHAR: text = DecimalText(room, MagnitudeOf(int32_t{v.c}), v.c < 0); return true;
    case VT_BOOL: text = VmBoolOf(v) ? "1" : "0"; return true;
    case VT_INT: text = DecimalText(room, MagnitudeOf(v.i), v.i < 0); return true;
    case VT_LONG: text = DecimalText(room, MagnitudeOf(v.l), v.l < 0); return true;
    case VT_DOUBLE: text = DoubleText(room, v.d); return true;
    default: return false;
  }
}

}  // namespace

sstring ValueText(const _vm_data& v) {
  NumberRoom room;
  std::string_view number;
  // A number's text lives in room on this frame, so it is copied into a new string.
  if (NumberText(v, room, number)) return sstring::FromView(number);
  switch (v.type) {
    case VT_OBJECT: {
      sstring text;
      // A null object gives the empty text.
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

std::string_view NumberTextView(const _vm_data& v, NumberRoom& room) {
  std::string_view number;
  // The result is ignored: for a string, an object or none, the view stays empty.
  NumberText(v, room, number);
  return number;
}

std::string_view ValueTextView(const _vm_data& v, NumberRoom& room, sstring& holder) {
  std::string_view number;
  if (NumberText(v, room, number)) return number;
  // The view points into the string object that v holds and stays valid while v holds it.
  if (v.type == VT_STRING) return StringView(v.s);
  // holder keeps the object's new text alive, so the view lasts as long as holder does.
  holder = ValueText(v);
  return holder.View();
}

sstring ConcatValueText(std::string_view text, const _vm_data& v) {
  NumberRoom room;
  std::string_view number;
  if (NumberText(v, room, number)) return sstring::ConcatViews(text, number);
  if (v.type == VT_STRING) return sstring::ConcatViews(text, TextOf(v.s));
  // The temporary from ValueText lives to the end of this full expression, which is long enough
  // for ConcatViews to copy it.
  return sstring::ConcatViews(text, ValueText(v).View());
}

// strtoll clamps to the int64 range by itself.
int64_t TextToInt64(const char* text) { return text ? std::strtoll(text, nullptr, 10) : 0; }

sstring IntToString(int32_t value) {
  NumberRoom room;
  // MagnitudeOf also handles INT32_MIN: -2147483648 gives 2147483648u.
  return sstring::FromView(DecimalText(room, MagnitudeOf(value), value < 0));
}

sstring UIntToString(uint32_t value) {
  NumberRoom room;
  return sstring::FromView(DecimalText(room, value, false));
}

sstring Int64ToString(int64_t value) {
  NumberRoom room;
  return sstring::FromView(DecimalText(room, MagnitudeOf(value), value < 0));
}

sstring DoubleToString(double value) {
  NumberRoom room;
  return sstring::FromView(DoubleText(room, value));
}

IScriptString* NewTextObject(const char* text) {
  // An absent or empty text still gets its own string object. It passes through AtCountZero, so
  // the caller takes the first reference.
  if (!text || !*text) return AtCountZero(sobject<IScriptString>(sstring::NewStringObject()).Leak());
  return sstring(text).Detach();
}

IScriptString* OneByteString(char byte) {
  // Made at first use, once per library, by whichever thread comes first; the table's
  // own references go when the library's statics do.
  static const struct Table {
    Table() {
      // Slot 0 is never filled and stays null.
      for (int b = 1; b < 256; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        strings[b] = NewTextObject(text);
        // The table keeps one reference to each string, so holders that release theirs never
        // destroy it.
        strings[b]->AddRef();
      }
    }
    ~Table() {
      for (IScriptString* s : strings) {
        if (s) s->Release();
      }
    }
    std::array<IScriptString*, 256> strings{};
  } kTable;
  // Indexing through unsigned char sends bytes 0x80 and above to slots 128 to 255.
  return kTable.strings[static_cast<unsigned char>(byte)];
}

VmDataImpl TextValue(const sstring& text) {
  // A null sstring becomes a new empty string object, so the value always holds one.
  return VmDataImpl(VmString(text.get() ? text.get() : NewTextObject(nullptr)));
}
