// A value's text form read in place, for code that joins several texts into one string.
#pragma once

#include <string_view>

#include "common/script_object.h"
#include "common/sstring.h"

// Room for the text of any number.
using NumberRoom = char[32];

// The value's text form (as ValueText gives it) without a string of its own where it can:
// a number's is written in room, a string's is its own text; an object's is kept in holder.
std::string_view ValueTextView(const _vm_data& v, NumberRoom& room, sstring& holder);
// The same for a value that is neither a string nor an object: a number's text, or none's.
std::string_view NumberTextView(const _vm_data& v, NumberRoom& room);
