/*
 * Escapes in two passes over one reference table. The length pass adds each reference's extra
 * bytes and the writing pass copies them, so the two passes agree.
 */
#include "common/html_escape.h"

#include <cstring>

namespace {

// The reference for a byte that needs one, else null.
const char* Reference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

}  // namespace

size_t EscapedHtmlLength(std::string_view text) {
  size_t length = text.size();
  for (char c : text) {
    // Each reference replaces one byte, so only its bytes beyond one are added: "<" adds 3.
    if (const char* reference = Reference(c)) length += std::strlen(reference) - 1;
  }
  return length;
}

char* WriteEscapedHtml(std::string_view text, char* to) {
  for (char c : text) {
    if (const char* reference = Reference(c)) {
      const size_t length = std::strlen(reference);
      std::memcpy(to, reference, length);
      to += length;
    } else {
      *to++ = c;
    }
  }
  return to;
}
