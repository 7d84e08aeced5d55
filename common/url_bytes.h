// The byte decoding of URL-encoded text: the HTTP server decodes request paths and
// parameters with it, and the application server checks what a path decodes to.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// "+" becomes a blank, and "%" with the two characters after it one byte: a hex digit
// counts its value, any other character its own byte value. Writes at most length bytes
// to `to` and returns how many.
size_t DecodeUrlBytes(const char* text, size_t length, char* to);
// The text with every byte that a URL cannot carry as it is (controls, the blank, 0x7F and
// above) and every byte of `also` written as "%" and two upper-case hex digits.
std::string EscapeUrlBytes(std::string_view text, std::string_view also = {});
