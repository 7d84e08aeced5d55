// The content of a string literal, read the same way where the lexer looks for its closing
// quote and where its escapes are decoded. Double-byte characters are taken whole, so a
// trail byte with the value of "\\" neither escapes the byte after it nor is escaped.
#pragma once

#include <cstddef>
#include <string>

#include "platform/codepage.h"

// Bytes of the piece of content at p, which has `left` bytes from there (at least 1): a
// double-byte character, a backslash and the byte it escapes, or one byte. A backslash
// before a double-byte character escapes nothing and stands alone.
inline size_t LiteralPieceLength(const char* p, size_t left) {
  const size_t character = platform::AnsiCharLength(p, left);
  if (character == 2 || *p != '\\' || left < 2) return character;
  return platform::AnsiCharLength(p + 1, left - 1) == 2 ? 1 : 2;
}

// The content with its escapes decoded: \" \' \r \t \n \b \f and \\ give their byte; any
// other backslash stays, followed by the byte after it.
std::string DecodeLiteral(const char* text, size_t length);
