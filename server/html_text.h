// Outside text (errors, paths, URLs) made safe to place in HTML.
#pragma once

#include <string>
#include <string_view>

// "&", "<", ">", '"' and "'" as character references; every other byte as it stands.
std::string EscapeHtml(const std::string& text);
// An error text for an error page: escaped, except the "<br/>" line breaks the engine
// writes into call stacks, which stay markup (no other tag survives).
std::string EscapeErrorText(std::string_view text);
