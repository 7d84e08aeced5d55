// Applying an operator to two values.
#include "script/runtime/operators.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "common/page_memory.h"
#include "script/runtime/compile_exception.h"

namespace {

const char kDivideByZero[] = "被0除";
const char kInvalidOperation[] = "invalid operation";

// Leaves an error's message for the caller and gives what stands in for the result.
template <class T>
T Failing(const char*& fault, const char* message, T stand) {
  fault = message;
  return stand;
}

bool IsComparison(int32_t code) { return code >= OP_LT && code <= OP_NE; }

bool IsZeroNumber(const _vm_data& v) {
  return (v.type == VT_INT && v.i == 0) || (v.type == VT_LONG && v.l == 0) || (v.type == VT_DOUBLE && v.d == 0);
}

// Shift counts use only the low 8 bits of the right operand.
int32_t ShiftCount(int64_t b) { return static_cast<int32_t>(b & 0xFF); }

// Only comparison operators come here, so the truth is 0 or 1.
template <class Number>
bool Compare(Number a, Number b, int32_t code) {
  return CompareNumbers(a, b, code) > 0;
}

// Two's complement arithmetic without undefined behaviour, for int32 and int64.
// An error leaves its message in fault and gives 0.
template <class Int>
Int ComputeInteger(Int a, Int b, int32_t code, const char*& fault) {
  using U = std::make_unsigned_t<Int>;
  constexpr int kBits = std::numeric_limits<U>::digits;
  switch (code) {
    case OP_ADD: return static_cast<Int>(static_cast<U>(a) + static_cast<U>(b));
    case OP_SUB: return static_cast<Int>(static_cast<U>(a) - static_cast<U>(b));
    case OP_MUL: return static_cast<Int>(static_cast<U>(a) * static_cast<U>(b));
    case OP_DIV:
      if (b == 0) return Failing(fault, kDivideByZero, Int{0});
      // The minimum divided by -1 wraps to itself instead of trapping.
      if (b == -1) return static_cast<Int>(U(0) - static_cast<U>(a));
      return a / b;
    case OP_MOD:
      if (b == 0) return Failing(fault, kDivideByZero, Int{0});
      if (b == -1) return 0;
      return a % b;
    case OP_BITAND: return a & b;
    case OP_BITOR: return a | b;
    case OP_XOR: return a ^ b;
    case OP_BITNOT: return ~b;
    case OP_AND: return (a != 0 && b != 0) ? 1 : 0;
    case OP_OR: return (a != 0 || b != 0) ? 1 : 0;
    case OP_NOT: return b == 0 ? 1 : 0;
    case OP_INC: return static_cast<Int>(static_cast<U>(b) + 1);
    case OP_DEC: return static_cast<Int>(static_cast<U>(b) - 1);
    case OP_SHL: {
      int32_t n = ShiftCount(b);
      if (n >= kBits) return 0;
      return static_cast<Int>(static_cast<U>(a) << n);
    }
    case OP_SHR: {
      int32_t n = ShiftCount(b);
      if (n >= kBits) return a < 0 ? -1 : 0;
      return a >> n;
    }
    default: return Failing(fault, kInvalidOperation, Int{0});
  }
}

NodeValue IntegerResult(int32_t v) { return NodeValue(VmInt(v)); }
NodeValue IntegerResult(int64_t v) { return NodeValue(VmLong(v)); }

template <class Int>
NodeValue EvaluateInteger(Int a, Int b, int32_t code, const char*& fault) {
  if (IsComparison(code)) return NodeValue(VmInt(Compare(a, b, code) ? 1 : 0));
  return IntegerResult(ComputeInteger(a, b, code, fault));
}

double ComputeDouble(double a, double b, int32_t code, const char*& fault) {
  switch (code) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    case OP_DIV:
      if (b == 0) return Failing(fault, kDivideByZero, 0.0);
      return a / b;
    case OP_MOD: {
      if (b == 0) return Failing(fault, kDivideByZero, 0.0);
      int64_t divisor = TruncateDouble<int64_t>(b);
      // A divisor that truncates to 0 has no integer remainder; the real one is the closest.
      if (divisor == 0) return std::fmod(a, b);
      return static_cast<double>(ComputeInteger<int64_t>(TruncateDouble<int64_t>(a), divisor, OP_MOD, fault));
    }
    case OP_BITAND:
    case OP_BITOR:
    case OP_XOR:
    case OP_BITNOT:
    case OP_SHL:
    case OP_SHR:
      return static_cast<double>(
          ComputeInteger<int64_t>(TruncateDouble<int64_t>(a), TruncateDouble<int64_t>(b), code, fault));
    case OP_AND: return (a != 0 && b != 0) ? 1.0 : 0.0;
    case OP_OR: return (a != 0 || b != 0) ? 1.0 : 0.0;
    case OP_NOT: return b == 0 ? 1.0 : 0.0;
    case OP_INC: return b + 1.0;
    case OP_DEC: return b - 1.0;
    default: return Failing(fault, kInvalidOperation, 0.0);
  }
}

NodeValue EvaluateDouble(double a, double b, int32_t code, const char*& fault) {
  // NaN makes every relation false, so "<>" alone comes out true.
  if (IsComparison(code)) return NodeValue(VmInt(Compare(a, b, code) ? 1 : 0));
  return NodeValue(VmDouble(ComputeDouble(a, b, code, fault)));
}

NodeValue EvaluateNumeric(const _vm_data& left, const _vm_data& right, int32_t code, const char*& fault) {
  if (left.type == VT_DOUBLE) return EvaluateDouble(left.d, ValueToDouble(right), code, fault);
  if (left.type == VT_LONG) return EvaluateInteger<int64_t>(left.l, ValueToLong(right), code, fault);
  if (right.type == VT_DOUBLE) return EvaluateDouble(ValueToDouble(left), right.d, code, fault);
  if (right.type == VT_LONG) return EvaluateInteger<int64_t>(ValueToLong(left), right.l, code, fault);
  return EvaluateInteger<int32_t>(ValueToInt(left), ValueToInt(right), code, fault);
}

// Operators with only a right operand: the left one is never read.
NodeValue EvaluateUnary(const _vm_data& right, int32_t code, const char*& fault) {
  if (right.type == VT_DOUBLE) return EvaluateDouble(0.0, right.d, code, fault);
  if (right.type == VT_LONG) return EvaluateInteger<int64_t>(0, right.l, code, fault);
  return EvaluateInteger<int32_t>(0, ValueToInt(right), code, fault);
}

// A string result is always a string object of its own, even when empty.
NodeValue StringResult(const sstring& text) { return TextValue(text); }

NodeValue EvaluateString(const _vm_data& left, const _vm_data& right, int32_t code, const char*& fault) {
  const char* leftText = TextOf(left.s);
  if (code == OP_ADD) return StringResult(ConcatValueText(leftText, right));
  if (code == OP_SUB) {
    sstring result(leftText);
    RemoveSubstring(result, ValueText(right).c_str());
    return StringResult(result);
  }
  if (!IsComparison(code)) return Failing(fault, "无效操作符", NodeValue(VmNull()));
  const int order =
      right.type == VT_STRING ? CompareText(leftText, TextOf(right.s)) : CompareText(leftText, ValueText(right).c_str());
  return NodeValue(VmBool(Compare(order, 0, code)));
}

bool IsTextOrNumber(const _vm_data& v) {
  return v.type == VT_STRING || v.type == VT_CHAR || v.type == VT_INT || v.type == VT_LONG || v.type == VT_DOUBLE;
}

NodeValue EvaluateObject(const _vm_data& left, const _vm_data& right, int32_t code, const char*& fault) {
  // Two objects are equal only when they are one; against a text or a number the
  // object is asked when it compares (a date with its text), else it is unequal.
  const bool equality = code == OP_EQ || code == OP_NE;
  const bool asked = left.o && IsTextOrNumber(right) && left.o->CanOperate(code);
  if (equality && !asked) {
    const bool same = right.type == VT_OBJECT && right.o == left.o;
    return NodeValue(VmInt(same == (code == OP_EQ) ? 1 : 0));
  }
  if (!left.o || !left.o->CanOperate(code)) return Failing(fault, "invalid operate on object", NodeValue(VmNull()));
  _vm_data out = VmNull();
  left.o->Operate(&out, code, right);
  return NodeValue(out);
}

}  // namespace

NodeValue EvaluateOperatorOrFault(const _vm_data& left, const _vm_data& right, int32_t code, const char*& fault) {
  // An increment or decrement below the root of an expression has only its
  // right operand too; it gives that operand plus or minus 1.
  if (code == OP_BITNOT || code == OP_NOT || code == OP_INC || code == OP_DEC) {
    return EvaluateUnary(right, code, fault);
  }
  if (left.type == VT_OBJECT) return EvaluateObject(left, right, code, fault);
  if (left.type == VT_STRING) return EvaluateString(left, right, code, fault);
  if ((code == OP_DIV || code == OP_MOD) && IsZeroNumber(right)) return Failing(fault, kDivideByZero, NodeValue(VmNull()));
  return EvaluateNumeric(left, right, code, fault);
}

NodeValue EvaluateAnyOperator(const _vm_data& left, const _vm_data& right, int32_t code) {
  // The common error is thrown before this frame holds a value to clean up, so a caught
  // one unwinds through it once and through three frames fewer.
  if ((code == OP_DIV || code == OP_MOD) && left.type != VT_OBJECT && left.type != VT_STRING &&
      IsZeroNumber(right)) {
    auto* error = new CCompileException(0, 0, sstring(kDivideByZero));
    throw error;
  }
  const char* fault = nullptr;
  NodeValue value = EvaluateOperatorOrFault(left, right, code, fault);
  if (fault) [[unlikely]] ThrowCompileError(0, 0, fault);
  return value;
}

void RemoveSubstring(sstring& s, const char* text) {
  if (!text || !*text || s.empty()) return;
  const char* source = s.c_str();
  const char* hit = std::strstr(source, text);
  if (!hit) return;
  // Searching on where a cut was made is searching the original text after the
  // occurrence, so the pieces between non-overlapping matches are the result.
  size_t step = std::strlen(text);
  std::string result;
  const size_t length = std::strlen(source);
  page_memory::CheckRoom(length + 1);
  result.reserve(length);
  for (; hit; hit = std::strstr(source, text)) {
    result.append(source, hit);
    source = hit + step;
  }
  result.append(source);
  s = sstring(result.c_str());
}
