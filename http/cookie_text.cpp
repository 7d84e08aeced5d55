#include "http/cookie_text.h"

#include "common/page_memory.h"
#include "platform/codepage.h"

namespace {

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c >= 0x7F || c == '%' || c == '+' || c == ';' || c == ',' || c == '=' || c == ' ';
}

}  // namespace

std::string_view CookieText(const char* value, std::string& utf8) {
  const std::string_view text = value != nullptr ? value : "";
  if (platform::IsAscii(text)) return text;
  // Code page 936 text takes at most three bytes a byte in UTF-8.
  page_memory::CheckRoom(3 * text.size());
  utf8 = platform::AnsiToUtf8(text);
  // Only a value that converts both ways may travel as UTF-8.
  if (platform::Utf8ToAnsi(utf8) == text) return utf8;
  return text;
}

size_t EncodedCookieLength(std::string_view text) {
  size_t length = text.size();
  for (unsigned char c : text) {
    if (NeedsEscape(c)) length += 2;
  }
  return length;
}

void WriteEncodedCookie(std::string_view text, char* to) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (NeedsEscape(c)) {
      *to++ = '%';
      *to++ = kHex[c >> 4];
      *to++ = kHex[c & 0x0F];
    } else {
      *to++ = static_cast<char>(c);
    }
  }
}
