// Applying an operator to two values; the value conversions it uses are common/value_conversions.h.
// Runs at execution time and during constant folding, so both agree exactly.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/always_inline.h"
#include "common/script_object.h"
#include "common/sstring.h"
#include "common/value_conversions.h"
#include "common/vm_data.h"
#include "script/runtime/node_value.h"

// Failures throw a CCompileException at line 0, column 0.
NodeValue EvaluateAnyOperator(const _vm_data& left, const _vm_data& right, int32_t code);
// The same without throwing: a failure leaves its message in fault (else untouched), and
// the value is then of no account.
NodeValue EvaluateOperatorOrFault(const _vm_data& left, const _vm_data& right, int32_t code, const char*& fault);

// The truth of a comparison of two numbers of one type, or -1 for an operator that
// compares nothing.
template <class Number>
VY_ALWAYS_INLINE inline int32_t CompareNumbers(Number a, Number b, int32_t code) {
  switch (code) {
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_GT: return a > b;
    case OP_GE: return a >= b;
    case OP_EQ: return a == b;
    case OP_NE: return a != b;
    default: return -1;
  }
}

// Two ints under arithmetic, a bitwise operator or a comparison, as a plain record; sums
// and products wrap as two's complement. False for the rest (division by 0 or -1 among
// them), which the general rules decide.
VY_ALWAYS_INLINE inline bool ComputeInt(int32_t a, int32_t b, int32_t code, _vm_data& out) {
  const auto ua = static_cast<uint32_t>(a);
  const auto ub = static_cast<uint32_t>(b);
  switch (code) {
    case OP_ADD: out = VmInt(static_cast<int32_t>(ua + ub)); return true;
    case OP_SUB: out = VmInt(static_cast<int32_t>(ua - ub)); return true;
    case OP_MUL: out = VmInt(static_cast<int32_t>(ua * ub)); return true;
    case OP_LT: out = VmInt(a < b ? 1 : 0); return true;
    case OP_LE: out = VmInt(a <= b ? 1 : 0); return true;
    case OP_GT: out = VmInt(a > b ? 1 : 0); return true;
    case OP_GE: out = VmInt(a >= b ? 1 : 0); return true;
    case OP_EQ: out = VmInt(a == b ? 1 : 0); return true;
    case OP_NE: out = VmInt(a != b ? 1 : 0); return true;
    case OP_DIV:
      if (b == 0 || b == -1) return false;
      out = VmInt(a / b);
      return true;
    case OP_MOD:
      if (b == 0 || b == -1) return false;
      out = VmInt(a % b);
      return true;
    case OP_BITAND: out = VmInt(a & b); return true;
    case OP_BITOR: out = VmInt(a | b); return true;
    case OP_XOR: out = VmInt(a ^ b); return true;
    // Shift counts use only the low 8 bits of the right operand.
    case OP_SHL: {
      const int32_t n = b & 0xFF;
      out = VmInt(n >= 32 ? 0 : static_cast<int32_t>(ua << n));
      return true;
    }
    case OP_SHR: {
      const int32_t n = b & 0xFF;
      out = VmInt(n >= 32 ? (a < 0 ? -1 : 0) : a >> n);
      return true;
    }
    default: return false;
  }
}

// Both operands numbers of which one is a double: the arithmetic and the relations
// as the operator rules give them, without the general dispatch.
VY_ALWAYS_INLINE inline bool ComputeDoubles(const _vm_data& left, const _vm_data& right, int32_t code,
                                            _vm_data& out) {
  double a;
  double b;
  if (left.type == VT_DOUBLE) {
    a = left.d;
    if (right.type == VT_DOUBLE) {
      b = right.d;
    } else if (right.type == VT_INT) {
      b = right.i;
    } else {
      return false;
    }
  } else if (left.type == VT_INT && right.type == VT_DOUBLE) {
    a = left.i;
    b = right.d;
  } else {
    return false;
  }
  switch (code) {
    case OP_ADD: out = VmDouble(a + b); return true;
    case OP_SUB: out = VmDouble(a - b); return true;
    case OP_MUL: out = VmDouble(a * b); return true;
    case OP_DIV:
      if (b == 0) return false;
      out = VmDouble(a / b);
      return true;
    case OP_LT: out = VmInt(a < b ? 1 : 0); return true;
    case OP_LE: out = VmInt(a <= b ? 1 : 0); return true;
    case OP_GT: out = VmInt(a > b ? 1 : 0); return true;
    case OP_GE: out = VmInt(a >= b ? 1 : 0); return true;
    case OP_EQ: out = VmInt(a == b ? 1 : 0); return true;
    case OP_NE: out = VmInt(a != b ? 1 : 0); return true;
    default: return false;
  }
}

// Two texts (never null) under a comparison, as the string rules compare them: 1 or 0; -1
// for an operator that compares nothing. Equality needs no order: most unequal texts
// differ in their first byte.
VY_ALWAYS_INLINE inline int32_t CompareTexts(const char* a, const char* b, int32_t code) {
  if (code == OP_EQ || code == OP_NE) {
    const bool same = a[0] == b[0] && (a[0] == 0 || std::strcmp(a + 1, b + 1) == 0);
    return same == (code == OP_EQ) ? 1 : 0;
  }
  const int32_t truth = CompareNumbers(CompareText(a, b), 0, code);
  return truth < 0 ? -1 : truth;
}

// Two strings under a comparison, as the string rules compare them: 1 or 0. -1 for any
// other operands or operator, which the general rules decide.
inline int32_t CompareStrings(const _vm_data& left, const _vm_data& right, int32_t code) {
  if (left.type != VT_STRING || right.type != VT_STRING) return -1;
  // Equal texts are most often the one string object.
  if (left.s == right.s) return CompareNumbers(0, 0, code);
  return CompareTexts(TextOf(left.s), TextOf(right.s), code);
}

// Two ints under arithmetic or a comparison are most of what a page computes, so
// that case is worked out here (ComputeInt); it gives what the general rules give.
inline NodeValue EvaluateOperator(const _vm_data& left, const _vm_data& right, int32_t code) {
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT && ComputeInt(left.i, right.i, code, out)) return NodeValue(out);
  return EvaluateAnyOperator(left, right, code);
}

// The truth of a value for conditions, "&&", "||" and the cast to bool.
inline bool IsTrue(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c != 0;
    case VT_BOOL: return VmBoolOf(v);
    case VT_INT: return v.i != 0;
    case VT_LONG: return v.l != 0;
    case VT_DOUBLE: return v.d != 0.0;  // a NaN is true
    case VT_OBJECT: return v.o != nullptr;
    case VT_STRING: return *TextOf(v.s) != 0;
    default: return false;
  }
}

// Removes every occurrence of text from s, left to right, into a new string object.
void RemoveSubstring(sstring& s, const char* text);
