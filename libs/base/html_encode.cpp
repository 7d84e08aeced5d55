// HTML encoding in one pass over the text.
#include "libs/base/html_encode.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "common/copy_bytes.h"

namespace {

// No entity holds a character that another replaces, so one pass gives what
// replacing "&" first and the others after it gives.
struct Entities {
  std::array<const char*, 256> text{};
  std::array<uint8_t, 256> length{};  // 0 for a byte kept as it is
};

constexpr Entities kEntities = [] {
  Entities entities;
  const auto set = [&entities](unsigned char c, std::string_view entity) {
    entities.text[c] = entity.data();
    entities.length[c] = static_cast<uint8_t>(entity.size());
  };
  set('&', "&amp;");
  set('"', "&quot;");
  // Attribute values may be quoted either way.
  set('\'', "&#39;");
  set('<', "&lt;");
  set('>', "&gt;");
  set(' ', "&nbsp;");
  set('\n', "<br>");
  set('\t', "&nbsp;&nbsp;&nbsp;&nbsp;");
  return entities;
}();

}  // namespace

sstring HtmlEncode(sstring text) {
  const std::string_view in = text.View();
  size_t length = in.size();
  for (const char c : in) {
    const size_t entity = kEntities.length[static_cast<unsigned char>(c)];
    length += entity ? entity - 1 : 0;
  }
  // Nothing to encode: the string itself, handed on.
  if (length == in.size()) return text;
  return sstring::Written(length, [in](char* out) {
    for (const char c : in) {
      const unsigned char byte = static_cast<unsigned char>(c);
      const size_t entity = kEntities.length[byte];
      if (entity == 0) {
        *out++ = c;
        continue;
      }
      CopyBytes(out, kEntities.text[byte], entity);
      out += entity;
    }
  });
}
