/*
 * Recognises session file names by shape alone. A name is either a 36-character id of hex digits
 * in either case, split by dashes, or that id followed by ".tmp" and six ASCII letters or digits.
 */
#include "server/session_id.h"

#include <cstring>

namespace {

constexpr size_t kIdLength = 36;
constexpr char kTemporaryMark[] = ".tmp";
constexpr size_t kTemporaryTail = 6;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool IsIdPrefix(const char* text) {
  for (size_t i = 0; i < kIdLength; ++i) {
    // The dashes sit at 8, 13, 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !IsHexDigit(text[i])) return false;
  }
  return true;
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool IsSessionId(const char* text) {
  return text != nullptr && std::strlen(text) == kIdLength && IsIdPrefix(text);
}

bool IsSessionTemporaryName(const char* name) {
  constexpr size_t kMarkLength = sizeof kTemporaryMark - 1;
  // Checking the length first keeps the 36 reads of IsIdPrefix inside the text: 36 + 4 + 6 = 46
  // characters.
  if (name == nullptr || std::strlen(name) != kIdLength + kMarkLength + kTemporaryTail) return false;
  if (!IsIdPrefix(name) || std::strncmp(name + kIdLength, kTemporaryMark, kMarkLength) != 0) return false;
  for (const char* c = name + kIdLength + kMarkLength; *c != 0; ++c) {
    if (!IsAsciiAlnum(*c)) return false;
  }
  return true;
}
