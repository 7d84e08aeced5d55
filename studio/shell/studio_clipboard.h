// Plain text to and from the system clipboard for copying and pasting controls. The
// system's text is ANSI (code page 936); the clipboard holds Unicode.
#pragma once

#include <wx/string.h>

#include "common/sstring.h"

class XClipboard {
 public:
  // 1 when the text was put on the clipboard; 0 for an empty text (the clipboard is left
  // alone) or a clipboard that cannot be opened.
  int SetText(const sstring& text);
  // 1 with the clipboard's text in ANSI (a character the code page lacks reads "?", and is
  // named in lost when asked); 0 with text unchanged when the clipboard holds no text.
  int GetText(sstring& text, wxString* lost = nullptr);
};
