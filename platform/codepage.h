// Conversions between the ANSI code page (936, GBK), UTF-16 and UTF-8 over iconv.
// A character the target cannot hold becomes one "?", as Windows does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A code page 936 character is one byte, or a lead byte 0x81-0xFE and a trail byte
// 0x40-0xFE other than 0x7F; a trail byte may have the value of an ASCII letter or "\\".
inline bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
inline bool IsTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
// Bytes of the character at p, which has `left` bytes from there (at least 1).
inline size_t AnsiCharLength(const char* p, size_t left) {
  const bool pair = left >= 2 && IsLeadByte(static_cast<unsigned char>(p[0])) &&
                    IsTrailByte(static_cast<unsigned char>(p[1]));
  return pair ? 2 : 1;
}

// True when every lead byte has its trail byte: no character is cut, none swallows the
// byte that follows the text.
bool IsWholeAnsiText(std::string_view ansi);

// The bytes of the text's first `count` characters (all of them when it has fewer).
size_t AnsiPrefixLength(std::string_view ansi, size_t count);

// The text with every byte above 0x7F that begins no two-byte character (0x80, 0xFF, a lead
// byte without its trail byte) replaced by "?": what a database's gbk text takes.
std::string ReplaceStrayBytes(std::string_view ansi);

std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// Code page 936 text converted to UTF-8 as it comes, piece by piece, each converted run
// handed to put: a character split between two pieces converts whole, so the runs give
// what AnsiToUtf8 gives of the pieces joined. One per thread at a time.
class AnsiToUtf8Pieces {
 public:
  using Put = void (*)(void* context, const char* bytes, size_t length);
  AnsiToUtf8Pieces(Put put, void* context) : put_(put), context_(context) {}

  void Write(std::string_view ansi);
  // After the last piece: a lead byte left at its end becomes "?".
  void Finish();

 private:
  Put put_;
  void* context_;
  char lead_ = 0;
  bool hasLead_ = false;
};
// True when no byte is past 0x7F: the text reads the same in every code page here.
bool IsAscii(std::string_view bytes);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
// Every "\\" becomes "/", except a code page 936 trail byte that has the same value.
void ToForwardSlashes(std::string& path);

}  // namespace platform
