// Reading a page's source and the checks on it before it is compiled.
#include "common/page_source.h"

#include <cstdio>
#include <initializer_list>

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

bool StartsWith(std::string_view bytes, std::initializer_list<unsigned char> mark) {
  if (bytes.size() < mark.size()) return false;
  size_t i = 0;
  for (unsigned char byte : mark) {
    if (static_cast<unsigned char>(bytes[i++]) != byte) return false;
  }
  return true;
}

std::string WideLittleEndianToAnsi(std::string_view bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return platform::WideToAnsi(wide);
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) {
  bool high = false;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = SequenceLength(static_cast<unsigned char>(bytes[i]));
    if (n == 0 || n > bytes.size() - i) return false;
    if (n > 1) high = true;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return high;
}

std::string DecodePageSource(std::string_view bytes) {
  std::string text;
  size_t mark = 0;
  if (StartsWith(bytes, {0xFF, 0xFE})) {
    mark = 2;
    text = WideLittleEndianToAnsi(bytes.substr(2));
  } else if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    mark = 3;
    text = platform::Utf8ToAnsi(bytes.substr(3));
  }
  // A byte-order mark with nothing behind it is an empty page, not text to take as it is.
  if (text.empty() && !(mark > 0 && bytes.size() == mark)) {
    text = IsUtf8Text(bytes) ? platform::Utf8ToAnsi(bytes) : std::string(bytes);
  }
  return text;
}

std::string ZeroByteError(std::string_view source) {
  const size_t at = source.find('\0');
  if (at == std::string_view::npos) return {};
  // Neither a zero byte nor a line feed is ever part of a double-byte character, so the
  // bytes are counted as the compiler counts them: a line feed is column 1 of the line
  // after it (the first byte of the source stays on line 1 whatever it is).
  long line = 1;
  size_t lineStart = 0;
  for (size_t i = 1; i <= at; ++i) {
    if (source[i] == '\n') {
      ++line;
      lineStart = i;
    }
  }
  char position[48];
  std::snprintf(position, sizeof position, "[%ld,%zu]", line, at - lineStart + 1);
  return std::string(position) + "Unknown char:0x00";
}
