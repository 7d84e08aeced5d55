// Finding a select's case among text constants by the subject's text.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/runtime/lowered_code.h"

namespace text_cases {

// A text's place in a table of a power of two slots, from its first bytes (never past
// its zero byte), so that finding it needs no length.
[[gnu::always_inline]] inline uint32_t Hash(const char* text) {
  uint32_t hash = 0;
  for (int i = 0; i < 4 && text[i]; ++i) hash = hash * 31 + static_cast<unsigned char>(text[i]);
  return hash ^ (hash >> 9);
}

// slots: mask + 1 entries, each null or holding a case's text (text) and block (b), a
// text in the first free slot from its hash on. Texts are equal as "==" compares them:
// byte for byte, case counting.
[[gnu::always_inline]] inline const LoweredOp* Find(const LoweredOp* const* slots, uint32_t mask, const char* text) {
  for (uint32_t at = Hash(text) & mask;; at = (at + 1) & mask) {
    const LoweredOp* slot = slots[at];
    if (!slot) return nullptr;
    if (slot->text[0] == text[0] && std::strcmp(slot->text, text) == 0) return slot;
  }
}

}  // namespace text_cases
