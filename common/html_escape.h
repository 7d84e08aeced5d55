// Outside text made safe to place in HTML: "&", "<", ">", '"' and "'" as character
// references, every other byte as it stands. Measured first, so that the escaped text is
// made once at its size, and the room can be asked of a page's bound before it is made.
#pragma once

#include <cstddef>
#include <string_view>

size_t EscapedHtmlLength(std::string_view text);
// Writes the escaped text at `to`, which has room for EscapedHtmlLength(text) bytes; gives
// the end of what it wrote.
char* WriteEscapedHtml(std::string_view text, char* to);
