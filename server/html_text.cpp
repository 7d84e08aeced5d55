#include "server/html_text.h"

#include <algorithm>
#include <string_view>

#include "common/html_escape.h"

namespace {

constexpr std::string_view kBreak = "<br/>";

// Calls run(piece) for each piece of the text between its line breaks, and brk() for each break.
template <class Run, class Break>
void ForEachPiece(std::string_view text, Run run, Break brk) {
  for (size_t at = text.find(kBreak);; at = text.find(kBreak)) {
    run(text.substr(0, at));
    if (at == std::string_view::npos) return;
    brk();
    text.remove_prefix(at + kBreak.size());
  }
}

}  // namespace

std::string EscapeHtml(const std::string& text) {
  std::string out(EscapedHtmlLength(text), '\0');
  WriteEscapedHtml(text, out.data());
  return out;
}

std::string EscapeErrorText(std::string_view text) {
  // Measured first and made once: no piece of the text is copied on the way.
  size_t length = 0;
  ForEachPiece(text, [&](std::string_view piece) { length += EscapedHtmlLength(piece); },
               [&] { length += kBreak.size(); });
  std::string out(length, '\0');
  char* to = out.data();
  ForEachPiece(text, [&](std::string_view piece) { to = WriteEscapedHtml(piece, to); },
               [&] { to = std::copy(kBreak.begin(), kBreak.end(), to); });
  return out;
}
