/*
 * Converts between ANSI text and wxString by way of UTF-8 with the platform code-page helpers, and
 * finds the characters that a round trip through ANSI would not give back, so a message can name
 * them.
 */
#include "studio/shell/wx_text.h"

#include <string>

#include "platform/codepage.h"

wxString ToWx(const char* ansi) {
  if (!ansi || !*ansi) return wxString();
  const std::string utf8 = platform::AnsiToUtf8(ansi);
  return wxString::FromUTF8(utf8.data(), utf8.size());
}

sstring FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return sstring(platform::Utf8ToAnsi(std::string_view(utf8.data(), utf8.length())).c_str());
}

wxString CharsOutsideCodePage(const wxString& text) {
  wxString lost;
  // A text that survives the whole round trip loses nothing, so the scan one character at a time
  // runs only when it does not.
  if (ToWx(FromWx(text)) == text) return lost;
  for (const wxUniChar c : text) {
    const wxString one(c);
    if (lost.Find(c) == wxNOT_FOUND && ToWx(FromWx(one)) != one) lost += c;
  }
  return lost;
}

wxString OutsideCodePageMessage(const wxString& field, const wxString& characters) {
  return field + ToWx("：代码页 936 不能保存字符 ") + characters;
}
