// Finding a select's case among text constants by the subject's text.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/always_inline.h"
#include "script/runtime/lowered_code.h"

namespace text_cases {

// A text's place in a table of a power of two slots, from its first two bytes (never
// past its zero byte), so that finding it needs no length and no loop.
VY_ALWAYS_INLINE inline uint32_t Hash(const char* text) {
  const uint32_t first = static_cast<unsigned char>(text[0]);
  const uint32_t second = first ? static_cast<unsigned char>(text[1]) : 0;
  const uint32_t hash = first * 31 + second;
  return hash ^ (hash >> 5);
}

// slots: mask + 1 entries, each null or holding a case's text (text) and block (b), a
// text in the first free slot from its hash on. Texts are equal as "==" compares them:
// byte for byte, case counting.
VY_ALWAYS_INLINE inline const LoweredOp* Find(const LoweredOp* const* slots, uint32_t mask, const char* text) {
  for (uint32_t at = Hash(text) & mask;; at = (at + 1) & mask) {
    const LoweredOp* slot = slots[at];
    if (!slot) return nullptr;
    if (slot->Site().text[0] == text[0] && (text[0] == 0 || std::strcmp(slot->Site().text + 1, text + 1) == 0)) return slot;
  }
}

}  // namespace text_cases
