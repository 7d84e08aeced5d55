/*
 * Decodes URL-encoded text into a block. When the decoded bytes are UTF-8, they are converted to
 * the ANSI code page.
 */
#include "http/url_decode.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/counted.h"
#include "common/page_source.h"
#include "common/url_bytes.h"
#include "platform/codepage.h"

// One rule for what counts as UTF-8 text, for a page's source and a URL alike.
bool IsUtf8(const unsigned char* bytes, size_t length) {
  return IsUtf8Text(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

bool UrlDecode(const char* text, HttpBlock& out) {
  if (text == nullptr || std::strpbrk(text, "+%") == nullptr) return false;
  size_t length = std::strlen(text);
  HttpBlock decoded;
  if (!decoded.Allocate(length + 1)) throw xexception(101);
  const size_t n = DecodeUrlBytes(text, length, decoded.get());
  // n is the decoded length, and the zero after it lets the block read as text.
  decoded.get()[n] = 0;
  const auto* to = reinterpret_cast<const unsigned char*>(decoded.get());
  // Text that is not UTF-8 (pure ASCII included, by IsUtf8's rule) is moved out as decoded, with
  // no conversion.
  if (!IsUtf8(to, n)) {
    out = std::move(decoded);
    return true;
  }
  std::string ansi = platform::Utf8ToAnsi(std::string_view(decoded.get(), n));
  if (!out.CopyText(ansi.data(), ansi.size())) throw xexception(101);
  return true;
}
