// The reason phrases of the response status line.
#pragma once

#include <cstdint>

// "StatusCodeError" for a code the table lacks.
const char* StatusText(int32_t code);
