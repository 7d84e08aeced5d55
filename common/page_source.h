// How every host reads a page's source (the server, vyrun, the studio's preview through the
// server) and what it checks before the engine compiles it.
#pragma once

#include <string>
#include <string_view>

// Well-formed sequences of the old UTF-8 forms (up to 6 bytes) with at least one byte of
// 0x80 or above; false for pure ASCII and for a text that ends inside a sequence.
bool IsUtf8Text(std::string_view bytes);
// A page source's bytes in the ANSI code page: UTF-16LE with its byte-order mark, UTF-8
// with one, or UTF-8 without one when it is valid and not plain ASCII, are converted;
// anything else is taken as it is. A zero byte stays, for the compile to refuse.
std::string DecodePageSource(std::string_view bytes);
// The compile error for a source that holds a zero byte, "[line,column]Unknown char:0x00" at
// that byte as the compiler counts positions; empty when it holds none. The compiler takes
// its source as a C text, so the page would otherwise end at that byte without a word.
std::string ZeroByteError(std::string_view source);

