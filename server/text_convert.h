// Turning UTF-8 text into the ANSI code page.
#pragma once

#include "common/sstring.h"

namespace vyws {

// The target is emptied first and stays empty when the source converts to nothing.
void ConvertUtf8ToAnsi(sstring& target, const sstring& source);

}  // namespace vyws
