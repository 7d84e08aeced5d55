// Code-page conversion over iconv; one set of handles per thread, since iconv
// descriptors carry state and must not be shared.
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace platform {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the input in runs through a buffer of its own, each run handed to put; a
  // character cut short at the input's end is left unconverted when keepTail is set, and
  // its bytes' count returned (replaced otherwise, as Run does).
  template <class Put>
  size_t RunInto(const char* in, size_t inLeft, std::string_view replacement, size_t (*skip)(const char*, size_t),
                 bool keepTail, Put put) {
    char buffer[16 * 1024];
    char* inPtr = const_cast<char*>(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      const int error = errno;
      if (outPtr != buffer) put(buffer, static_cast<size_t>(outPtr - buffer));
      if (r != static_cast<size_t>(-1)) break;
      if (error == E2BIG) continue;
      if (error == EINVAL && keepTail) return inLeft;
      const size_t n = skip(inPtr, inLeft);
      inPtr += n;
      inLeft -= n;
      put(replacement.data(), replacement.size());
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return 0;
  }

  // Converts the input; an unconvertible or malformed character is replaced by
  // `replacement` and skipped as a unit of `skip` input bytes at a time.
  std::string Run(const char* in, size_t inLeft, std::string_view replacement,
                  size_t (*skip)(const char*, size_t)) {
    std::string out;
    out.resize(inLeft * 2 + 16);
    char* inPtr = const_cast<char*>(in);
    size_t outUsed = 0;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = out.data() + outUsed;
      size_t outLeft = out.size() - outUsed;
      size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      outUsed = out.size() - outLeft;
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: replace one character and go on behind it.
      size_t n = skip(inPtr, inLeft);
      inPtr += n;
      inLeft -= n;
      out.resize(std::max(out.size(), outUsed + replacement.size() + inLeft * 2 + 16));
      std::copy(replacement.begin(), replacement.end(), out.begin() + static_cast<std::ptrdiff_t>(outUsed));
      outUsed += replacement.size();
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(outUsed);
    return out;
  }

 private:
  iconv_t cd_;
};

size_t SkipUtf16Char(const char* p, size_t left) {
  if (left < 2) return left;
  unsigned hi = static_cast<unsigned char>(p[1]);
  bool highSurrogate = hi >= 0xD8 && hi <= 0xDB;
  if (highSurrogate && left >= 4) {
    unsigned hi2 = static_cast<unsigned char>(p[3]);
    if (hi2 >= 0xDC && hi2 <= 0xDF) return 4;
  }
  return 2;
}

size_t SkipUtf8Char(const char* p, size_t left) {
  unsigned char lead = static_cast<unsigned char>(p[0]);
  size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (n > left) return left;
  for (size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return i;
  }
  return n;
}

struct Converters {
  Converter ansiToWide{"UTF-16LE", "CP936"};
  Converter wideToAnsi{"CP936", "UTF-16LE"};
  Converter ansiToUtf8{"UTF-8", "CP936"};
  Converter utf8ToAnsi{"CP936", "UTF-8"};
};

Converters& ThreadConverters() {
  thread_local Converters converters;
  return converters;
}

const char kWideQuestion[2] = {'?', 0};

}  // namespace

bool IsAscii(std::string_view bytes) {
  // Eight bytes a step: whole pages of output pass through here.
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  const char* p = bytes.data();
  size_t left = bytes.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & kHighBits) return false;
  }
  for (; left; ++p, --left) {
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  }
  return true;
}

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string wide;
  if (IsAscii(ansi)) {
    wide.assign(ansi.begin(), ansi.end());
    return wide;
  }
  std::string bytes = ThreadConverters().ansiToWide.Run(
      ansi.data(), ansi.size(), std::string_view(kWideQuestion, 2), AnsiCharLength);
  wide.resize(bytes.size() / 2);
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return wide;
}

std::string WideToAnsi(std::u16string_view wide) {
  bool ascii = true;
  for (char16_t c : wide) ascii = ascii && c < 0x80;
  if (ascii) return std::string(wide.begin(), wide.end());
  std::string bytes(wide.size() * 2, '\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
  }
  return ThreadConverters().wideToAnsi.Run(bytes.data(), bytes.size(), "?", SkipUtf16Char);
}

std::string AnsiToUtf8(std::string_view ansi) {
  if (IsAscii(ansi)) return std::string(ansi);
  return ThreadConverters().ansiToUtf8.Run(ansi.data(), ansi.size(), "?", AnsiCharLength);
}

void AnsiToUtf8Pieces::Write(std::string_view ansi) {
  if (ansi.empty()) return;
  if (hasLead_) {
    hasLead_ = false;
    // The character the last piece began: with a trail byte it is these two bytes,
    // converted or replaced whole as in one text; without, the lead byte alone is replaced.
    const char pair[2] = {lead_, ansi[0]};
    if (AnsiCharLength(pair, 2) == 2) {
      ThreadConverters().ansiToUtf8.RunInto(pair, 2, "?", AnsiCharLength, false,
                                            [&](const char* bytes, size_t n) { put_(context_, bytes, n); });
      ansi.remove_prefix(1);
    } else {
      put_(context_, "?", 1);
    }
    if (ansi.empty()) return;
  }
  if (IsAscii(ansi)) return put_(context_, ansi.data(), ansi.size());
  const size_t tail = ThreadConverters().ansiToUtf8.RunInto(
      ansi.data(), ansi.size(), "?", AnsiCharLength, true,
      [&](const char* bytes, size_t n) { put_(context_, bytes, n); });
  if (tail == 1) {
    lead_ = ansi.back();
    hasLead_ = true;
  } else if (tail > 1) {
    // Not a character cut short after all: replaced as the whole text's conversion does.
    ThreadConverters().ansiToUtf8.RunInto(ansi.data() + ansi.size() - tail, tail, "?", AnsiCharLength, false,
                                          [&](const char* bytes, size_t n) { put_(context_, bytes, n); });
  }
}

void AnsiToUtf8Pieces::Finish() {
  // A lead byte with nothing after it is one character the target lacks.
  if (hasLead_) put_(context_, "?", 1);
  hasLead_ = false;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return ThreadConverters().utf8ToAnsi.Run(utf8.data(), utf8.size(), "?", SkipUtf8Char);
}

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    if (i + n >= bytes.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      unsigned char t = static_cast<unsigned char>(bytes[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    bool overlong = (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return false;
    i += n + 1;
  }
  return true;
}

bool IsWholeAnsiText(std::string_view ansi) {
  for (size_t i = 0; i < ansi.size();) {
    const size_t length = AnsiCharLength(ansi.data() + i, ansi.size() - i);
    if (length == 1 && IsLeadByte(static_cast<unsigned char>(ansi[i]))) return false;
    i += length;
  }
  return true;
}

size_t AnsiPrefixLength(std::string_view ansi, size_t count) {
  size_t at = 0;
  for (; count > 0 && at < ansi.size(); --count) at += AnsiCharLength(ansi.data() + at, ansi.size() - at);
  return at;
}

std::string ReplaceStrayBytes(std::string_view ansi) {
  std::string text(ansi);
  if (IsAscii(ansi)) return text;
  for (size_t i = 0; i < text.size();) {
    const size_t length = AnsiCharLength(text.data() + i, text.size() - i);
    if (length == 1 && static_cast<unsigned char>(text[i]) > 0x7F) text[i] = '?';
    i += length;
  }
  return text;
}

void ToForwardSlashes(std::string& path) {
  // No "\\" byte at all, lead byte's trail or not: nothing to change.
  if (path.find('\\') == std::string::npos) return;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(byte)) {
      ++i;  // a lead byte: the next one belongs to the same character
    } else if (byte == '\\') {
      path[i] = '/';
    }
  }
}

}  // namespace platform
