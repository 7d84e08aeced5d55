// How every host reads a page's source (the server, vyrun, the studio's preview through the
// server) and what it checks before the engine compiles it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Well-formed sequences of the old UTF-8 forms (up to 6 bytes) with at least one byte of
// 0x80 or above; false for pure ASCII and for a text that ends inside a sequence.
bool IsUtf8Text(std::string_view bytes);
// A page source's bytes in the ANSI code page: UTF-16LE with its byte-order mark, UTF-8
// with one, or UTF-8 without one when it is valid and not plain ASCII, are converted;
// anything else is taken as it is. A zero byte stays, for the compile to refuse.
std::string DecodePageSource(std::string_view bytes);
// The compile error for a source that holds a zero byte, "[line,column]Unknown char:0x00" at
// that byte as the compiler counts positions; empty when it holds none. The compiler takes
// its source as a C text, so the page would otherwise end at that byte without a word.
std::string ZeroByteError(std::string_view source);

// Where each byte of the text a page compiles from came from (the page, or a file it
// includes), so that a compile error is named in its own file, at its line and column there.
class PageSourceMap {
 public:
  PageSourceMap() = default;
  // A file's text, all of it from that file; name is the file as errors name it.
  PageSourceMap(std::string name, std::string_view text);

  // The bytes [at, at + length) of this map's text become the text inner maps.
  void Replace(size_t at, size_t length, const PageSourceMap& inner);
  // An error of the compiler ("[line,column]message", the position in the compiled text)
  // with the file in front and the position in that file; a position outside the text, and
  // any other error, get the page's name in front and stay as they are. compiled is the
  // text the map describes, read only when includes changed it.
  std::string Place(std::string_view error, std::string_view compiled) const;

 private:
  struct File {
    std::string name;
    std::vector<size_t> lineStarts;  // as the compiler counts lines: at each line feed
  };
  // From at on (up to the next piece), the text is the file's from offset on.
  struct Piece {
    size_t at;
    int32_t file;
    size_t offset;
  };
  // The piece that holds the byte at (the last when at is the text's end).
  const Piece* PieceAt(size_t at) const;

  std::vector<File> files_;
  std::vector<Piece> pieces_;
  size_t length_ = 0;
};
