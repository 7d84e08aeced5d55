// The text functions behind String's methods, on byte strings of the ANSI code page.
#pragma once

#include <optional>
#include <string_view>

#include "common/sstring.h"
#include "common/text_pieces.h"

namespace text_functions {

int Find(const sstring& s, const sstring& pattern, int start);
sstring Replace(const sstring& s, const sstring& from, const sstring& to);
// The same on texts read in place. A text that would come back unchanged gives
// nothing, so the caller can hand on the string it already has.
int Find(std::string_view s, std::string_view pattern, int start);
std::optional<sstring> Replace(std::string_view s, std::string_view from, std::string_view to);
// The pieces are views into s: the caller copies what it keeps.
std::string_view Left(std::string_view s, int n);
std::string_view Right(std::string_view s, int n);
// A piece that would run past the end is moved back to end at the end.
std::string_view Mid(std::string_view s, int start, int count);
// Only ASCII letters change: the trail byte of a double-byte character keeps its value
// even where it equals a letter's.
std::optional<sstring> ToLower(std::string_view s);
std::optional<sstring> ToUpper(std::string_view s);
// Only a text that begins (ends) with a space loses its blanks at that end.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

}  // namespace text_functions
