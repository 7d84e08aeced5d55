// Cookie values as they go out in "Set-Cookie" lines: percent-encoded so that no value can
// add an attribute or end its line, and so that the request parser's decoding gives the
// same bytes back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The bytes that travel, before encoding: a value beyond ASCII goes as the UTF-8 form of the
// ANSI text (made in utf8), which the parser turns back into the ANSI text; a value that is
// not ANSI text goes as it is. The room for the UTF-8 form is asked of the bound of the page
// that sets the cookie before it is made.
std::string_view CookieText(const char* value, std::string& utf8);
// "%", "+", ";", ",", "=", space, control bytes and DEL, and bytes of 0x80 and above become
// "%XX" (the parser ends a value at its next "="): the length of the text so encoded.
size_t EncodedCookieLength(std::string_view text);
// Writes the encoded text at `to`, which has room for EncodedCookieLength(text) bytes.
void WriteEncodedCookie(std::string_view text, char* to);

// The attributes of a line that makes the client forget a cookie at once.
constexpr char kExpiredCookieAttributes[] = ";path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT";
// Added to every cookie line of a server reached only through TLS, so that a browser never
// sends the cookie (a session's id) over plain http.
constexpr char kSecureCookieAttribute[] = ";secure";
