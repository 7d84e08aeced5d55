#include "server/text_convert.h"

#include <string>

#include "platform/codepage.h"

namespace {

// Bytes in the sequence a lead byte starts; 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC || lead >= 0xFE) return 5;
  return 6;
}

}  // namespace

namespace vyws {

bool IsUtf8(const unsigned char* bytes, size_t length) {
  if (bytes == nullptr || length < 1) return false;
  bool high = false;
  for (size_t i = 0; i < length;) {
    size_t n = SequenceLength(bytes[i]);
    if (n == 0 || n > length - i) return false;
    if (n > 1) high = true;
    for (size_t k = 1; k < n; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return high;
}

void ConvertUtf8ToAnsi(sstring& target, const sstring& source) {
  target.Reset();
  if (source.empty()) return;
  std::string ansi = platform::Utf8ToAnsi(source.c_str());
  if (!ansi.empty()) target = ansi.c_str();
}

}  // namespace vyws
