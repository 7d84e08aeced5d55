#include "http/url_decode.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/counted.h"
#include "common/url_bytes.h"
#include "platform/codepage.h"

namespace {

// Bytes a sequence takes from its lead byte; 0 for a byte that cannot start one.
int SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xC0) return 0;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  if (c < 0xF8) return 4;
  if (c < 0xFC || c >= 0xFE) return 5;
  return 6;
}

}  // namespace

bool IsUtf8(const unsigned char* bytes, size_t length) {
  if (length < 1) return false;
  bool wide = false;
  size_t i = 0;
  while (i < length) {
    int n = SequenceLength(bytes[i]);
    if (n == 0) return false;
    if (n > 1) wide = true;
    if (static_cast<size_t>(n) > length - i) return false;
    for (int k = 1; k < n; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    }
    i += static_cast<size_t>(n);
  }
  return wide;
}

bool UrlDecode(const char* text, HttpBlock& out) {
  if (text == nullptr || std::strpbrk(text, "+%") == nullptr) return false;
  size_t length = std::strlen(text);
  HttpBlock decoded;
  if (!decoded.Allocate(length + 1)) throw xexception(101);
  const size_t n = DecodeUrlBytes(text, length, decoded.get());
  decoded.get()[n] = 0;
  const auto* to = reinterpret_cast<const unsigned char*>(decoded.get());
  if (!IsUtf8(to, n)) {
    out = std::move(decoded);
    return true;
  }
  std::string ansi = platform::Utf8ToAnsi(std::string_view(decoded.get(), n));
  if (!out.CopyText(ansi.data(), ansi.size())) throw xexception(101);
  return true;
}
