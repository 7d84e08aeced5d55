// HTML encoding in one pass over the text.
#include "libs/base/html_encode.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

// No entity holds a character that another replaces, so one pass gives what
// replacing "&" first and the others after it gives.
constexpr auto kEntities = [] {
  std::array<std::string_view, 256> entities{};
  entities['&'] = "&amp;";
  entities['"'] = "&quot;";
  entities['<'] = "&lt;";
  entities['>'] = "&gt;";
  entities[' '] = "&nbsp;";
  entities['\n'] = "<br>";
  entities['\t'] = "&nbsp;&nbsp;&nbsp;&nbsp;";
  return entities;
}();

}  // namespace

sstring HtmlEncode(sstring text) {
  const std::string_view in = text.View();
  size_t length = in.size();
  for (const char c : in) {
    const size_t entity = kEntities[static_cast<unsigned char>(c)].size();
    if (entity) length += entity - 1;
  }
  // Nothing to encode: the string itself, handed on.
  if (length == in.size()) return text;
  return sstring::Written(length, [in](char* out) {
    for (const char c : in) {
      const std::string_view entity = kEntities[static_cast<unsigned char>(c)];
      if (entity.empty()) {
        *out++ = c;
        continue;
      }
      std::memcpy(out, entity.data(), entity.size());
      out += entity.size();
    }
  });
}
