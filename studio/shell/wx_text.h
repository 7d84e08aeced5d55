// The one crossing between the system's ANSI texts (code page 936) and wxWidgets'
// Unicode strings.
#pragma once

#include <wx/string.h>

#include "common/sstring.h"

wxString ToWx(const char* ansi);
inline wxString ToWx(const sstring& ansi) { return ToWx(ansi.c_str()); }
sstring FromWx(const wxString& text);
