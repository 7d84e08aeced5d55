// Searching and splitting byte texts whose length is known, in time linear in the text.
#pragma once

#include <cstring>
#include <string_view>

// Patterns up to this long are found by their first byte and compared in place: memmem
// sets up more than a short text takes to search. The work stays linear in the text, at
// most this many bytes compared at each place.
constexpr size_t kShortPattern = 16;

// Position of the first occurrence of the pattern at or after from; npos when there is none.
// An empty pattern is found at from.
inline size_t FindBytes(std::string_view text, std::string_view pattern, size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  if (pattern.empty()) return from;
  if (text.size() - from < pattern.size()) return std::string_view::npos;
  if (pattern.size() > kShortPattern) {
    const void* hit = memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
    return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
  }
  const char* at = text.data() + from;
  const char* const last = text.data() + (text.size() - pattern.size());  // the last place it can begin
  for (; at <= last; ++at) {
    at = static_cast<const char*>(std::memchr(at, pattern[0], static_cast<size_t>(last - at) + 1));
    if (!at) break;
    size_t same = 1;
    while (same < pattern.size() && at[same] == pattern[same]) ++same;
    if (same == pattern.size()) return static_cast<size_t>(at - text.data());
  }
  return std::string_view::npos;
}

// Visits the pieces of the text between separators in order: a separator at the start or
// next to another gives an empty piece, and the rest after the last separator is the last
// piece (empty when the text ends with a separator). The separator must not be empty.
template <class Visit>
void ForEachPiece(std::string_view text, std::string_view separator, Visit visit) {
  size_t from = 0;
  for (;;) {
    const size_t hit = FindBytes(text, separator, from);
    if (hit == std::string_view::npos) {
      visit(text.substr(from));
      return;
    }
    visit(text.substr(from, hit - from));
    from = hit + separator.size();
  }
}
