// Script values as JSON text: collections become arrays, other objects their
// member variables, and every plain value a JSON string of its text form.
#pragma once

#include "common/script_object.h"
#include "common/sstring.h"

// Laid out as jsoncpp's StyledWriter lays it out, with its escapes: characters past
// ASCII leave as \uXXXX escapes of their UTF-16 form. A value that holds itself,
// or nesting past 1000 levels, fails instead of exhausting the stack.
sstring ConvertToJson(const _vm_data& value);
