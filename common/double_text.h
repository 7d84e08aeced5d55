// The text of a double in six significant digits, as printf's "%.6G" writes it.
#pragma once

#include <cstddef>

// Writes the text into out (room for 32 bytes) without a terminating zero; gives its length.
// Values printed in fixed notation are worked out exactly from their binary form; the
// rest (exponent form, infinities, NaN) go through printf.
size_t WriteDoubleText(char* out, double value);
