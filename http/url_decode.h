// Decoding of URL-encoded text; UTF-8 from clients becomes the ANSI code page.
#pragma once

#include <cstddef>

#include "http/http_memory.h"

// False when the text needs no decoding (absent, empty, or without "+" and "%"): the
// caller keeps it unchanged. Otherwise the decoded text is in out. Throws xexception
// when memory runs out.
bool UrlDecode(const char* text, HttpBlock& out);
// Well-formed sequences of the old UTF-8 forms (up to 6 bytes) with at least one
// byte of 0x80 or above.
bool IsUtf8(const unsigned char* bytes, size_t length);
