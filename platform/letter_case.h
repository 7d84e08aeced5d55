// The case of ASCII letters in code page 936 text, changed and compared by character: the
// second byte of a double-byte character keeps its value even where it is a letter's (關 is
// EA 50, and EA 70 is another character). Every name the system folds goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/codepage.h"

namespace platform {

enum class LetterCase { kLower, kUpper };

// Whether putting the text's ASCII letters in that case changes a byte.
bool ChangesCase(std::string_view text, LetterCase to);

// ChangeCase for a text of at least 8 bytes: a word at a time.
void ChangeLongText(std::string_view text, LetterCase to, char* out);
// The text with its ASCII letters in that case, written to out (text.size() bytes, which
// may be the text's own). A text shorter than a word (an extension, most names) goes byte
// by byte here, inline: the server changes an extension's case for every request.
inline void ChangeCase(std::string_view text, LetterCase to, char* out) {
  if (text.size() >= 8) {
    ChangeLongText(text, to, out);
    return;
  }
  const unsigned char first = to == LetterCase::kLower ? 'A' : 'a';
  bool trail = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (trail) {
      out[i] = static_cast<char>(c);
      trail = false;
      continue;
    }
    out[i] = static_cast<char>(static_cast<unsigned char>(c - first) < 26 ? c ^ 0x20 : c);
    trail = IsLeadByte(c);
  }
}

namespace detail {
// The order of a and b over at most n bytes with ASCII letters taken in lower case, as
// signed bytes. After a lead byte found in both, the next bytes are compared as they are.
// kEndAtZero ends the comparison at a zero byte found in both, so a zero-terminated text
// is never read past its end; without kOrder any difference gives 1, for a test of equality
// that finds most names unequal at their first byte.
template <bool kEndAtZero, bool kOrder = true>
inline int CompareLettersNoCase(const char* a, const char* b, size_t n) {
  const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c; };
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) {
      // The same letter in two cases differs only in the 0x20 bit.
      const unsigned char either = x | 0x20;
      if (either == (y | 0x20) && either >= 'a' && either <= 'z') continue;
      if constexpr (!kOrder) return 1;
      return static_cast<signed char>(lower(x)) - static_cast<signed char>(lower(y));
    }
    if (kEndAtZero && x == 0) return 0;
    if (IsLeadByte(x) && i + 1 < n) {
      ++i;
      if (a[i] != b[i]) return kOrder ? static_cast<signed char>(a[i]) - static_cast<signed char>(b[i]) : 1;
      if (kEndAtZero && a[i] == 0) return 0;
    }
  }
  return 0;
}
}  // namespace detail

// The order of two zero-terminated texts, over at most n bytes, with ASCII letters taken in
// lower case, as signed bytes. The texts are not measured first: names are compared for
// every request.
inline int CompareNoCase(const char* a, const char* b, size_t n = SIZE_MAX) {
  return detail::CompareLettersNoCase<true>(a, b, n);
}
inline bool EqualNoCase(const char* a, const char* b, size_t n = SIZE_MAX) {
  return detail::CompareLettersNoCase<true, false>(a, b, n) == 0;
}
// The same for counted texts, every byte of which counts, a zero byte too.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && detail::CompareLettersNoCase<false, false>(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform
