// Recognising UTF-8 page sources and turning them into the ANSI code page.
#pragma once

#include <cstddef>

#include "common/sstring.h"

// In the library's namespace: VyHttp's own copy of the test has the same name and is
// linked beside this one into the tests.
namespace vyws {

// Well-formed sequences of the old UTF-8 forms (up to 6 bytes) with at least one byte of
// 0x80 or above; false for pure ASCII and for a text that ends inside a sequence.
bool IsUtf8(const unsigned char* bytes, size_t length);
// The target is emptied first and stays empty when the source converts to nothing.
void ConvertUtf8ToAnsi(sstring& target, const sstring& source);

}  // namespace vyws
