// Checks on a page's source before it is compiled.
#include "common/page_source.h"

#include <cstdio>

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
