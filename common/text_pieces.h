// Searching and splitting byte texts whose length is known, in time linear in the text.
#pragma once

#include <cstring>
#include <string_view>

// Position of the first occurrence of the pattern at or after from; npos when there is none.
// An empty pattern is found at from.
inline size_t FindBytes(std::string_view text, std::string_view pattern, size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  if (pattern.empty()) return from;
  if (text.size() - from < pattern.size()) return std::string_view::npos;
  const void* hit = memmem(text.data() + from, text.size() - from, pattern.data(), pattern.size());
  return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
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
