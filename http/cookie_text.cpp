#include "http/cookie_text.h"

#include <algorithm>
#include <string_view>

#include "platform/codepage.h"

namespace {

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c >= 0x7F || c == '%' || c == '+' || c == ';' || c == ',' || c == '=' || c == ' ';
}

}  // namespace

std::string EncodeCookieValue(const char* value) {
  std::string_view text = value != nullptr ? value : "";
  std::string utf8;
  const bool wide = std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (wide) {
    utf8 = platform::AnsiToUtf8(text);
    // Only a value that converts both ways may travel as UTF-8.
    if (platform::Utf8ToAnsi(utf8) == text) text = utf8;
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (NeedsEscape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
