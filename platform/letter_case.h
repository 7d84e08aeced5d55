// The case of ASCII letters in code page 936 text, changed and compared by character: the
// second byte of a double-byte character keeps its value even where it is a letter's (關 is
// EA 50, and EA 70 is another character). Every name the system folds goes through here.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

enum class LetterCase { kLower, kUpper };

// Whether putting the text's ASCII letters in that case changes a byte.
bool ChangesCase(std::string_view text, LetterCase to);
// The text with its ASCII letters in that case, written to out (text.size() bytes, which
// may be the text's own).
void ChangeCase(std::string_view text, LetterCase to, char* out);
// The order of the two texts with ASCII letters taken in lower case, as signed bytes: the
// shorter text's end compares as a zero byte.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

}  // namespace platform
