// Text helpers for the compiler's messages.
#include "script/compiler/messages.h"

#include <cstring>
#include <string>

#include "script/runtime/compile_exception.h"

// Counts at most n bytes and stops at the zero byte, so it never reads past the source's end; an n
// of 0 or less gives an empty text.
sstring Excerpt(const char* cursor, int32_t n) {
  if (!cursor) return sstring();
  int32_t length = 0;
  while (length < n && cursor[length] != 0) ++length;
  return sstring(std::string(cursor, length).c_str());
}

int32_t FindText(const sstring& s, const char* text) {
  if (!text || s.empty()) return -1;
  const char* found = std::strstr(s.c_str(), text);
  return found ? static_cast<int32_t>(found - s.c_str()) : -1;
}

// A null text is read as an empty one, so the holder ends up empty.
void WideToText(sstring& holder, const char16_t* text) { holder.FromWide(text ? text : u""); }

void ThrowNear(int32_t line, int32_t column, const sstring& prefix, const char* cursor, int32_t n) {
  ThrowCompileError(line, column, sstring::Concat(prefix, Excerpt(cursor, n)));
}
