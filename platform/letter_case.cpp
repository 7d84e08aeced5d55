#include "platform/letter_case.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr uint64_t kEveryByte = 0x0101010101010101;

// The 0x20 bit of every byte of word from first to last (both ASCII), none elsewhere:
// eight bytes tested at once. Each byte's low seven bits plus a bias reach 0x80 when
// the byte is at least the bound, never carrying into the next; bytes from 0x80 never match.
uint64_t RangeBits(uint64_t word, unsigned first, unsigned last) {
  const uint64_t low = word & (0x7F * kEveryByte);
  const uint64_t fromFirst = low + (0x80 - first) * kEveryByte;
  const uint64_t pastLast = low + (0x7F - last) * kEveryByte;
  return (fromFirst & ~pastLast & ~word & (0x80 * kEveryByte)) >> 2;
}

// Calls visit(word, place, size) for s eight bytes at a time; the last few bytes come
// in a word padded with zero bytes. visit returns false to stop.
template <class Visit>
void ForEachWord(std::string_view s, Visit visit) {
  size_t at = 0;
  for (; at + 8 <= s.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + at, 8);
    if (!visit(word, at, size_t{8})) return;
  }
  if (at == s.size()) return;
  uint64_t word = 0;
  std::memcpy(&word, s.data() + at, s.size() - at);
  visit(word, at, s.size() - at);
}

// The case bits of the letters that change to the case among the size bytes of word,
// leaving out the trail bytes of double-byte characters. trail says whether the word's
// first byte is one, and is set for the next word. A word of ASCII bytes alone is tested at once.
uint64_t LetterBits(uint64_t word, size_t size, LetterCase to, bool& trail) {
  uint64_t bits = to == LetterCase::kLower ? RangeBits(word, 'A', 'Z') : RangeBits(word, 'a', 'z');
  if (!trail && (word & (0x80 * kEveryByte)) == 0) return bits;
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(word >> (8 * i));
    if (trail) {
      bits &= ~(uint64_t{0xFF} << (8 * i));
      trail = false;
    } else {
      // Every letter is a valid trail byte, so a lead byte may take whatever follows it.
      trail = IsLeadByte(byte);
    }
  }
  return bits;
}

}  // namespace

bool ChangesCase(std::string_view text, LetterCase to) {
  bool any = false;
  bool trail = false;
  ForEachWord(text, [&](uint64_t word, size_t, size_t size) { return !(any = LetterBits(word, size, to, trail) != 0); });
  return any;
}

void ChangeLongText(std::string_view text, LetterCase to, char* out) {
  bool trail = false;
  ForEachWord(text, [&](uint64_t word, size_t at, size_t size) {
    word ^= LetterBits(word, size, to, trail);
    std::memcpy(out + at, &word, size);
    return true;
  });
}

}  // namespace platform
