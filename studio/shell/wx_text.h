// The one crossing between the system's ANSI texts (code page 936) and wxWidgets'
// Unicode strings.
#pragma once

#include <wx/string.h>

#include "common/sstring.h"

wxString ToWx(const char* ansi);
inline wxString ToWx(const sstring& ansi) { return ToWx(ansi.c_str()); }
sstring FromWx(const wxString& text);
// The characters of the text that code page 936 cannot hold, each once in the order met: FromWx
// would make them "?". Empty when the text converts whole.
wxString CharsOutsideCodePage(const wxString& text);
// The message for a field whose new text holds such characters: it names the field and them.
wxString OutsideCodePageMessage(const wxString& field, const wxString& characters);
