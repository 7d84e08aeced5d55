// The text functions behind String's methods, on byte strings of the ANSI code page.
#pragma once

#include <string_view>

#include "common/sstring.h"
#include "common/text_pieces.h"

namespace text_functions {

int Find(const sstring& s, const sstring& pattern, int start);
sstring Replace(const sstring& s, const sstring& from, const sstring& to);
// The pieces are views into s: the caller copies what it keeps.
std::string_view Left(std::string_view s, int n);
std::string_view Right(std::string_view s, int n);
// A piece that would run past the end is moved back to end at the end.
std::string_view Mid(std::string_view s, int start, int count);
sstring ToLower(sstring s);
sstring ToUpper(sstring s);
// Only a text that begins (ends) with a space loses its blanks at that end.
sstring TrimLeft(sstring s);
sstring TrimRight(sstring s);
sstring Trim(sstring s);

}  // namespace text_functions
