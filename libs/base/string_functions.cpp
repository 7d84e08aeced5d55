// Text functions over the common library's string operations.
#include "libs/base/string_functions.h"

#include <algorithm>
#include <utility>

#include "platform/letter_case.h"

namespace text_functions {

namespace {

// Blanks for trimming are space, tab and backspace; a tab or backspace goes only when a space
// starts (ends) the text, so " \tx" trims to "x" but "\t x" is left as it is.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\b'; }

// A copy of s with its ASCII letters in that case; nothing when none changes. Double-byte
// characters are never changed.
std::optional<sstring> ChangedCase(std::string_view s, platform::LetterCase to) {
  // Checked before anything is made, so a text with no letter to change costs no copy and the
  // caller hands on its own string.
  if (!platform::ChangesCase(s, to)) return std::nullopt;
  return sstring::Written(s.size(), [&](char* bytes) { platform::ChangeCase(s, to, bytes); });
}

}  // namespace

int Find(const sstring& s, const sstring& pattern, int start) { return Find(s.View(), pattern.View(), start); }

int Find(std::string_view s, std::string_view pattern, int start) {
  // An empty pattern gives -1 rather than start, and so does a start at or past the end: in "abc",
  // "c" from 2 gives 2, from 3 gives -1.
  if (s.empty() || pattern.empty() || start < 0 || static_cast<size_t>(start) >= s.size()) return -1;
  const size_t hit = FindBytes(s, pattern, static_cast<size_t>(start));
  return hit != std::string_view::npos ? static_cast<int>(hit) : -1;
}

sstring Replace(const sstring& s, const sstring& from, const sstring& to) {
  std::optional<sstring> replaced = Replace(s.View(), from.View(), to.View());
  return replaced ? std::move(*replaced) : s;
}

std::optional<sstring> Replace(std::string_view s, std::string_view from, std::string_view to) {
  // Equal from and to would give back s, so nothing is made.
  if (s.empty() || from.empty() || from == to) return std::nullopt;
  // The first hits' places are kept, so that a text with few is searched once.
  constexpr size_t kKept = 32;
  size_t kept[kKept];
  size_t hits = 0;
  // Each search resumes past the whole hit, so hits never overlap: "aa" in "aaaa" hits at 0 and 2,
  // two hits, not three.
  for (size_t at = FindBytes(s, from); at != std::string_view::npos; at = FindBytes(s, from, at + from.size())) {
    if (hits < kKept) kept[hits] = at;
    ++hits;
  }
  if (hits == 0) return std::nullopt;
  // Each hit swaps from's bytes for to's: 10 bytes, from 2, to 3, 4 hits gives 10 - 8 + 12 = 14.
  const size_t size = s.size() - hits * from.size() + hits * to.size();
  return sstring::Written(size, [&](char* bytes) {
    size_t done = 0;
    for (size_t i = 0; i < hits; ++i) {
      // Past the kept places a hit is searched again from the end of the last one copied, the same
      // place the counting loop found, since both resume at hit + from.size().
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
  // substr cuts a count past the end down to the text, so Left("abc", 9) is "abc".
  return s.substr(0, static_cast<size_t>(n));
}

std::string_view Right(std::string_view s, int n) {
  if (n <= 0) return {};
  const size_t count = static_cast<size_t>(n);
  // "hello" with 2 gives "lo"; 5 or more gives the whole text.
  return count >= s.size() ? s : s.substr(s.size() - count);
}

std::string_view Mid(std::string_view s, int start, int count) {
  const int len = static_cast<int>(s.size());
  if (len == 0) return {};
  start = std::clamp(start, 0, len);
  count = std::clamp(count, 0, len);  // callers never pass more; keep the read in bounds
  // "hello", start 4, count 3: 4 + 3 > 5, so start becomes 2 and the piece is "llo".
  if (start + count > len) start = len - count;
  return s.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

std::optional<sstring> ToLower(std::string_view s) { return ChangedCase(s, platform::LetterCase::kLower); }
std::optional<sstring> ToUpper(std::string_view s) { return ChangedCase(s, platform::LetterCase::kUpper); }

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

// TrimRight reads only what TrimLeft left, so "  " goes to empty at the first step.
std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

}  // namespace text_functions
