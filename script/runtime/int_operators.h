// The operators the lowered form specialises per operator (ComputeInt in operators.h
// works each of them out for two ints).
#pragma once

#include <cstdint>

#include "common/script_object.h"

// Calls visit.template operator()<code>() for an operator named below and gives true; false
// for any other code.
template <class Visit>
bool WithIntOperator(int32_t code, Visit&& visit) {
  switch (code) {
    case OP_ADD: visit.template operator()<OP_ADD>(); return true;
    case OP_SUB: visit.template operator()<OP_SUB>(); return true;
    case OP_MUL: visit.template operator()<OP_MUL>(); return true;
    case OP_DIV: visit.template operator()<OP_DIV>(); return true;
    case OP_MOD: visit.template operator()<OP_MOD>(); return true;
    case OP_BITAND: visit.template operator()<OP_BITAND>(); return true;
    case OP_BITOR: visit.template operator()<OP_BITOR>(); return true;
    case OP_XOR: visit.template operator()<OP_XOR>(); return true;
    case OP_SHL: visit.template operator()<OP_SHL>(); return true;
    case OP_SHR: visit.template operator()<OP_SHR>(); return true;
    case OP_LT: visit.template operator()<OP_LT>(); return true;
    case OP_LE: visit.template operator()<OP_LE>(); return true;
    case OP_GT: visit.template operator()<OP_GT>(); return true;
    case OP_GE: visit.template operator()<OP_GE>(); return true;
    case OP_EQ: visit.template operator()<OP_EQ>(); return true;
    case OP_NE: visit.template operator()<OP_NE>(); return true;
    default: return false;
  }
}
