// Escapes of string literals.
#include "script/compiler/string_literal.h"

namespace {

// The byte an escape stands for; 0 for a byte that makes no escape.
char Unescaped(char c) {
  switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case 'r': return '\r';
    case 't': return '\t';
    case 'n': return '\n';
    case 'b': return '\b';
    case 'f': return '\f';
    case '\\': return '\\';
    default: return 0;
  }
}

}  // namespace

std::string DecodeLiteral(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length;) {
    const size_t piece = LiteralPieceLength(text + i, length - i);
    const char decoded = piece == 2 && text[i] == '\\' ? Unescaped(text[i + 1]) : 0;
    if (decoded != 0) {
      out.push_back(decoded);
    } else {
      out.append(text + i, piece);  // unknown escapes keep their backslash
    }
    i += piece;
  }
  return out;
}
