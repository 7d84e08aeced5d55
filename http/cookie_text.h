// Cookie values as they go out in "Set-Cookie" lines: percent-encoded so that no value can
// add an attribute or end its line, and so that the request parser's decoding gives the
// same bytes back.
#pragma once

#include <string>

// "%", "+", ";", ",", "=", space, control bytes and DEL become "%XX" (the parser ends a
// value at its next "="). Bytes of 0x80 and above go out as the UTF-8 form of the ANSI
// text, encoded the same way, which the parser turns back into the ANSI text; a value that
// is not ANSI text has those bytes encoded as they are.
std::string EncodeCookieValue(const char* value);

// The attributes of a line that makes the client forget a cookie at once.
constexpr char kExpiredCookieAttributes[] = ";path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT";
