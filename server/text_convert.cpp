/*
 * Converts UTF-8 text to the ANSI code page through platform::Utf8ToAnsi, resetting the target
 * first.
 */
#include "server/text_convert.h"

#include <string>

#include "platform/codepage.h"

namespace vyws {

void ConvertUtf8ToAnsi(sstring& target, const sstring& source) {
  target.Reset();
  if (source.empty()) return;
  std::string ansi = platform::Utf8ToAnsi(source.c_str());
  if (!ansi.empty()) target = ansi.c_str();
}

}  // namespace vyws
