#include "server/html_text.h"

std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EscapeErrorText(const std::string& text) {
  static const std::string kBreak = "<br/>";
  std::string out;
  size_t start = 0;
  for (size_t at = text.find(kBreak); at != std::string::npos; at = text.find(kBreak, start)) {
    out += EscapeHtml(text.substr(start, at - start)) + kBreak;
    start = at + kBreak.size();
  }
  return out + EscapeHtml(text.substr(start));
}
