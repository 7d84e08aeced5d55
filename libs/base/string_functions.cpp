// Text functions over the common library's string operations.
#include "libs/base/string_functions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/codepage.h"

namespace text_functions {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\b'; }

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

// The case bits of the letters from first to last among the size bytes of word, leaving
// out the trail bytes of double-byte characters. trail says whether the word's first byte
// is one, and is set for the next word. A word of ASCII bytes alone is tested at once.
uint64_t LetterBits(uint64_t word, size_t size, unsigned first, unsigned last, bool& trail) {
  uint64_t bits = RangeBits(word, first, last);
  if (!trail && (word & (0x80 * kEveryByte)) == 0) return bits;
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(word >> (8 * i));
    if (trail) {
      bits &= ~(uint64_t{0xFF} << (8 * i));
      trail = false;
    } else {
      // Every letter is a valid trail byte, so a lead byte may take whatever follows it.
      trail = platform::IsLeadByte(byte);
    }
  }
  return bits;
}

// A copy of s with the case bit of every letter from first to last flipped; nothing when
// there is none. Double-byte characters are never changed.
std::optional<sstring> FlipCase(std::string_view s, unsigned first, unsigned last) {
  bool any = false;
  bool trail = false;
  ForEachWord(s, [&](uint64_t word, size_t, size_t size) {
    return !(any = LetterBits(word, size, first, last, trail) != 0);
  });
  if (!any) return std::nullopt;
  trail = false;
  return sstring::Written(s.size(), [&](char* bytes) {
    ForEachWord(s, [&](uint64_t word, size_t at, size_t size) {
      word ^= LetterBits(word, size, first, last, trail);
      std::memcpy(bytes + at, &word, size);
      return true;
    });
  });
}

}  // namespace

int Find(const sstring& s, const sstring& pattern, int start) { return Find(s.View(), pattern.View(), start); }

int Find(std::string_view s, std::string_view pattern, int start) {
  if (s.empty() || pattern.empty() || start < 0 || static_cast<size_t>(start) >= s.size()) return -1;
  const size_t hit = FindBytes(s, pattern, static_cast<size_t>(start));
  return hit != std::string_view::npos ? static_cast<int>(hit) : -1;
}

sstring Replace(const sstring& s, const sstring& from, const sstring& to) {
  std::optional<sstring> replaced = Replace(s.View(), from.View(), to.View());
  return replaced ? std::move(*replaced) : s;
}

std::optional<sstring> Replace(std::string_view s, std::string_view from, std::string_view to) {
  if (s.empty() || from.empty() || from == to) return std::nullopt;
  // The first hits' places are kept, so that a text with few is searched once.
  constexpr size_t kKept = 32;
  size_t kept[kKept];
  size_t hits = 0;
  for (size_t at = FindBytes(s, from); at != std::string_view::npos; at = FindBytes(s, from, at + from.size())) {
    if (hits < kKept) kept[hits] = at;
    ++hits;
  }
  if (hits == 0) return std::nullopt;
  const size_t size = s.size() - hits * from.size() + hits * to.size();
  return sstring::Written(size, [&](char* bytes) {
    size_t done = 0;
    for (size_t i = 0; i < hits; ++i) {
      const size_t hit = i < kKept ? kept[i] : FindBytes(s, from, done);
      bytes = std::copy(s.data() + done, s.data() + hit, bytes);
      bytes = std::copy(to.begin(), to.end(), bytes);
      done = hit + from.size();
    }
    std::copy(s.data() + done, s.data() + s.size(), bytes);
  });
}

std::string_view Left(std::string_view s, int n) {
  if (n <= 0) return {};
  return s.substr(0, static_cast<size_t>(n));
}

std::string_view Right(std::string_view s, int n) {
  if (n <= 0) return {};
  const size_t count = static_cast<size_t>(n);
  return count >= s.size() ? s : s.substr(s.size() - count);
}

std::string_view Mid(std::string_view s, int start, int count) {
  const int len = static_cast<int>(s.size());
  if (len == 0) return {};
  start = std::clamp(start, 0, len);
  count = std::clamp(count, 0, len);  // callers never pass more; keep the read in bounds
  if (start + count > len) start = len - count;
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

std::optional<sstring> ToLower(std::string_view s) { return FlipCase(s, 'A', 'Z'); }
std::optional<sstring> ToUpper(std::string_view s) { return FlipCase(s, 'a', 'z'); }

std::string_view TrimLeft(std::string_view s) {
  if (s.empty() || s.front() != ' ') return s;
  size_t start = 0;
  while (start < s.size() && IsBlank(s[start])) ++start;
  return s.substr(start);
}

std::string_view TrimRight(std::string_view s) {
  if (s.empty() || s.back() != ' ') return s;
  size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return s.substr(0, end);
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

}  // namespace text_functions
