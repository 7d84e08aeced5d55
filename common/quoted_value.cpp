/*
 * Makes the short quote of a value for error texts: QuotedValue takes whole ANSI characters while
 * they fit in kQuotedBytes, then marks the cut with the value's full length; QuotedName and both
 * ThrowQuoting overloads build on it.
 */
#include "common/quoted_value.h"

#include "common/script_exception.h"
#include "platform/codepage.h"

std::string QuotedValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted;
  size_t at = 0;
  while (at < value.size()) {
    const size_t length = platform::AnsiCharLength(value.data() + at, value.size() - at);
    const auto byte = static_cast<unsigned char>(value[at]);
    const bool cut = length == 1 && platform::IsLeadByte(byte);
    if (quoted.size() + (cut ? 4 : length) > kQuotedBytes) break;
    if (cut) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0x0F];
    } else {
      quoted.append(value, at, length);
    }
    at += length;
  }
  // A 500-byte ASCII value keeps its first 200 bytes, then gets "...(500 bytes)".
  if (at < value.size()) quoted += "...(" + std::to_string(value.size()) + " bytes)";
  return quoted;
}

std::string QuotedName(const char* name) { return name ? QuotedValue(name) : "(null)"; }

void ThrowQuoting(const char* before, std::string_view value, const char* after) {
  ThrowError((before + QuotedValue(value) + after).c_str());
}

void ThrowQuoting(const char* before, const char* name, const char* after) {
  ThrowError((before + QuotedName(name) + after).c_str());
}
