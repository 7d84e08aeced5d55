// Finding a select's case among int constants that lie too far apart for a table by value.
#pragma once

#include <cstdint>

#include "common/always_inline.h"
#include "script/runtime/lowered_code.h"

namespace int_cases {

// A value's place in a table of 1 << bits slots: the high bits of its product with a
// constant of mixed bits, so that values close together or sharing low bits spread out.
VY_ALWAYS_INLINE inline uint32_t Slot(int32_t value, int32_t bits) {
  return (static_cast<uint32_t>(value) * 0x9E3779B1u) >> (32 - bits);
}

// slots: 1 << bits entries, each null or holding a case's value (constant) and block
// (b), a value in the first free slot from its own place on.
VY_ALWAYS_INLINE inline const LoweredOp* Find(const LoweredOp* const* slots, int32_t bits, int32_t value) {
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  for (uint32_t at = Slot(value, bits);; at = (at + 1) & mask) {
    const LoweredOp* slot = slots[at];
    if (!slot || slot->constant.i == value) return slot;
  }
}

}  // namespace int_cases
