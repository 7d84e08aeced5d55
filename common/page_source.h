// What a host checks in a page's source before the engine compiles it.
#pragma once

#include <string>
#include <string_view>

// The compile error for a source that holds a zero byte, "[line,column]Unknown char:0x00" at
// that byte as the compiler counts positions; empty when it holds none. The compiler takes
// its source as a C text, so the page would otherwise end at that byte without a word.
std::string ZeroByteError(std::string_view source);
