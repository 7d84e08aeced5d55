// Script values as JSON text: collections become arrays, other objects their
// member variables, and every plain value a JSON string of its text form.
#pragma once

#include "common/script_object.h"
#include "common/sstring.h"

// Written by jsoncpp's StyledWriter. Texts go in as UTF-8 converted from the ANSI
// code page; the result is handed back in the ANSI code page. A value that holds
// itself, or nesting past 1000 levels, fails instead of exhausting the stack.
sstring ConvertToJson(const _vm_data& value);
