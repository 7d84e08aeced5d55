/*
 * Decodes URL-encoded bytes into a caller's buffer and escapes raw bytes back into "%XX" form.
 * Decoding never writes more bytes than it reads, so a buffer as long as the input always
 * suffices.
 */
#include "common/url_bytes.h"

namespace {

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c;
}

}  // namespace

size_t DecodeUrlBytes(const char* text, size_t length, char* to) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '+') {
      c = ' ';
    } else if (c == '%' && length - i > 2) {
      const int high = HexValue(static_cast<unsigned char>(text[i + 1]));
      const int low = HexValue(static_cast<unsigned char>(text[i + 2]));
      c = static_cast<unsigned char>((high * 16 + low) & 0xFF);
      i += 2;
    }
    to[n++] = static_cast<char>(c);
  }
  return n;
}

std::string EscapeUrlBytes(std::string_view text, std::string_view also) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    // Only bytes 0x21 to 0x7E that are not listed in also pass unchanged, so a blank (0x20)
    // becomes "%20".
    if (c > 0x20 && c < 0x7F && also.find(byte) == std::string_view::npos) {
      escaped += byte;
      continue;
    }
    escaped += '%';
    escaped += kHex[c >> 4];
    escaped += kHex[c & 0x0F];
  }
  return escaped;
}
