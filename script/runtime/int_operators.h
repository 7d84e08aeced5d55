// The int operators the decoded forms (flat_loop.h, flat_assign.h) work out themselves,
// with the results the operators module gives: sums, differences and products wrap as
// two's complement, comparisons give 1 or 0. A division or remainder by 0 or -1 is the
// general rules' to decide: callers never apply one.
#pragma once

#include <cstdint>

#include "common/script_object.h"

template <int32_t kCode>
[[gnu::always_inline]] inline int32_t ApplyInt(int32_t a, int32_t b) {
  const auto ua = static_cast<uint32_t>(a);
  const auto ub = static_cast<uint32_t>(b);
  if constexpr (kCode == OP_ADD) return static_cast<int32_t>(ua + ub);
  if constexpr (kCode == OP_SUB) return static_cast<int32_t>(ua - ub);
  if constexpr (kCode == OP_MUL) return static_cast<int32_t>(ua * ub);
  if constexpr (kCode == OP_DIV) return a / b;
  if constexpr (kCode == OP_MOD) return a % b;
  if constexpr (kCode == OP_LT) return a < b;
  if constexpr (kCode == OP_LE) return a <= b;
  if constexpr (kCode == OP_GT) return a > b;
  if constexpr (kCode == OP_GE) return a >= b;
  if constexpr (kCode == OP_EQ) return a == b;
  if constexpr (kCode == OP_NE) return a != b;
}

inline bool DividesBy(int32_t code) { return code == OP_DIV || code == OP_MOD; }

// Calls visit.template operator()<code>() for an operator above and gives true; false
// for any other code.
template <class Visit>
bool WithIntOperator(int32_t code, Visit&& visit) {
  switch (code) {
    case OP_ADD: visit.template operator()<OP_ADD>(); return true;
    case OP_SUB: visit.template operator()<OP_SUB>(); return true;
    case OP_MUL: visit.template operator()<OP_MUL>(); return true;
    case OP_DIV: visit.template operator()<OP_DIV>(); return true;
    case OP_MOD: visit.template operator()<OP_MOD>(); return true;
    case OP_LT: visit.template operator()<OP_LT>(); return true;
    case OP_LE: visit.template operator()<OP_LE>(); return true;
    case OP_GT: visit.template operator()<OP_GT>(); return true;
    case OP_GE: visit.template operator()<OP_GE>(); return true;
    case OP_EQ: visit.template operator()<OP_EQ>(); return true;
    case OP_NE: visit.template operator()<OP_NE>(); return true;
    default: return false;
  }
}
