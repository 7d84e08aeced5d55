// Quoted JSON strings: runs of plain ASCII copied at once, the rest escaped.
#include "libs/base/json_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "common/page_memory.h"
#include "common/script_exception.h"
#include "platform/codepage.h"

namespace {

// Bytes copied into a JSON string as they are: 0x20 to 0x7F except the quote and the backslash, so
// DEL stays raw.
constexpr bool IsPlainByte(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[c] = IsPlainByte(static_cast<unsigned char>(c));
  return plain;
}();

bool IsPlain(unsigned char c) { return kPlain[c]; }

// How many bytes from the start are plain, eight at a time while no byte of
// the eight is past 0x7F, below 0x20, a quote or a backslash.
size_t PlainLength(std::string_view text) {
  // anyZero is nonzero only when some byte of v is 0.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  const auto anyZero = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (word & kHigh) break;
    // With every byte below 0x80, only a byte below 0x20 borrows when 0x20 is taken from it, so
    // the test is true exactly when such a byte exists, though the high bit it sets may land on
    // another byte; only its presence matters here.
    const uint64_t control = (word - kOnes * 0x20) & ~word & kHigh;
    // XOR with the quote or the backslash repeated turns those bytes into 0, which anyZero then
    // finds.
    if (control | anyZero(word ^ (kOnes * '"')) | anyZero(word ^ (kOnes * '\\'))) break;
  }
  while (at < text.size() && IsPlain(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

void AppendUnit(JsonText& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                          kHex[unit & 0xF]};
  out.Append(std::string_view(escape, sizeof escape));
}

// The code point at p, moving p to its last byte; jsoncpp's reading of UTF-8,
// malformed forms included.
uint32_t NextCodePoint(const unsigned char*& p, const unsigned char* end) {
  constexpr uint32_t kReplacement = 0xFFFD;
  const uint32_t lead = p[0];
  // Every lead below 0xE0, the continuation bytes 0x80 to 0xBF among them, is read as a two-byte
  // form, and the top bits of the bytes that follow are not checked; "\xC3\xA9" gives 0xE9.
  if (lead < 0xE0) {
    // A form cut off by the end gives U+FFFD with p left in place, so only the lead byte is
    // consumed.
    if (end - p < 2) return kReplacement;
    const uint32_t cp = ((lead & 0x1F) << 6) | (p[1] & 0x3Fu);
    p += 1;
    // An overlong form, one a shorter form could hold, gives U+FFFD.
    return cp < 0x80 ? kReplacement : cp;
  }
  if (lead < 0xF0) {
    if (end - p < 3) return kReplacement;
    const uint32_t cp = ((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    p += 2;
    // A surrogate half encoded on its own is not a code point and gives U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDFFF) return kReplacement;
    return cp < 0x800 ? kReplacement : cp;
  }
  if (lead < 0xF8) {
    if (end - p < 4) return kReplacement;
    const uint32_t cp = ((lead & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    p += 3;
    return cp < 0x10000 ? kReplacement : cp;
  }
  return kReplacement;
}

void AppendEscaped(JsonText& out, std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && IsPlain(*p)) ++p;
    out.Append(std::string_view(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run)));
    if (p == end) break;
    switch (*p) {
      case '"': out.Append("\\\""); break;
      case '\\': out.Append("\\\\"); break;
      case '\b': out.Append("\\b"); break;
      case '\f': out.Append("\\f"); break;
      case '\n': out.Append("\\n"); break;
      case '\r': out.Append("\\r"); break;
      case '\t': out.Append("\\t"); break;
      default: {
        const uint32_t cp = *p < 0x80 ? *p : NextCodePoint(p, end);
        if (cp < 0x10000) {
          AppendUnit(out, cp);
        } else {
          AppendUnit(out, 0xD800 + (((cp - 0x10000) >> 10) & 0x3FF));
          AppendUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
      }
    }
    // Steps past the byte handled, or past the last byte of the code point, where NextCodePoint
    // left p.
    ++p;
  }
}

}  // namespace

void JsonText::Grow(size_t n) {
  // The capacity at least doubles, to no less than 1024: size 1000, capacity 1024 and n 100 give
  // 2048.
  const size_t capacity = std::max(size_ + n, std::max<size_t>(capacity_ * 2, 1024));
  if (capacity >= size_) page_memory::CheckRoom(capacity - capacity_);
  // A size_ + n that wrapped gives a capacity below size_, which throws here instead of shrinking
  // the buffer.
  char* grown = capacity < size_ ? nullptr : static_cast<char*>(std::realloc(data_.get(), capacity));
  if (!grown) ThrowError("内存溢出");
  (void)data_.release();
  data_.reset(grown);
  capacity_ = capacity;
}

void AppendJsonString(JsonText& out, std::string_view ansi) {
  const size_t plain = PlainLength(ansi);
  if (plain == ansi.size()) {
    // The common case, in one step.
    char* to = out.Extend(ansi.size() + 2);
    to[0] = '"';
    CopyBytes(to + 1, ansi.data(), ansi.size());
    to[ansi.size() + 1] = '"';
    return;
  }
  out.Append('"');
  // Only the part past the plain prefix needs checking; text that is all ASCII has the same bytes
  // in UTF-8.
  if (platform::IsAscii(ansi.substr(plain))) {
    AppendEscaped(out, ansi);
  } else {
    // jsoncpp reads its strings as UTF-8; GBK bytes would come out as U+FFFD.
    AppendEscaped(out, platform::AnsiToUtf8(ansi));
  }
  out.Append('"');
}

// The text is already UTF-8, as the member names that AnsiToUtf8 gave are, so it is escaped with
// no ASCII check or conversion.
void AppendJsonUtf8String(JsonText& out, std::string_view utf8) {
  out.Append('"');
  AppendEscaped(out, utf8);
  out.Append('"');
}
