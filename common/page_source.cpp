// Reading a page's source and the checks on it before it is compiled.
#include "common/page_source.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "platform/codepage.h"

namespace {

// Bytes in the sequence a lead byte starts; 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC || lead >= 0xFE) return 5;
  return 6;
}

bool StartsWith(std::string_view bytes, std::initializer_list<unsigned char> mark) {
  if (bytes.size() < mark.size()) return false;
  size_t i = 0;
  for (unsigned char byte : mark) {
    if (static_cast<unsigned char>(bytes[i++]) != byte) return false;
  }
  return true;
}

std::string WideLittleEndianToAnsi(std::string_view bytes) {
  std::u16string wide(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return platform::WideToAnsi(wide);
}

// Where each line starts as the compiler counts lines: the first byte is on line 1 whatever
// it is, and a line feed is column 1 of the line after it.
std::vector<size_t> LineStarts(std::string_view text) {
  std::vector<size_t> starts{0};
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i);
  }
  return starts;
}

// "[line,column]" of the byte at offset, for the line starts of its text.
std::string PositionText(const std::vector<size_t>& starts, size_t offset) {
  const auto next = std::upper_bound(starts.begin(), starts.end(), offset);
  const auto line = static_cast<size_t>(next - starts.begin());
  char position[48];
  std::snprintf(position, sizeof position, "[%zu,%zu]", line, offset - starts[line - 1] + 1);
  return position;
}

// The "[line,column]" an error starts with; false when it starts otherwise.
bool ReadPosition(std::string_view error, long* line, long* column, size_t* rest) {
  long numbers[2] = {0, 0};
  size_t i = 0;
  for (const char expected : {'[', ',', ']'}) {
    if (i >= error.size() || error[i] != expected) return false;
    ++i;
    if (expected == ']') break;
    long& number = numbers[expected == '[' ? 0 : 1];
    const size_t start = i;
    for (; i < error.size() && error[i] >= '0' && error[i] <= '9' && i - start < 9; ++i) {
      number = number * 10 + (error[i] - '0');
    }
    if (i == start) return false;
  }
  *line = numbers[0];
  *column = numbers[1];
  *rest = i;
  return true;
}

}  // namespace

bool IsUtf8Text(std::string_view bytes) {
  bool high = false;
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = SequenceLength(static_cast<unsigned char>(bytes[i]));
    if (n == 0 || n > bytes.size() - i) return false;
    if (n > 1) high = true;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return high;
}

std::string DecodePageSource(std::string_view bytes) {
  std::string text;
  size_t mark = 0;
  if (StartsWith(bytes, {0xFF, 0xFE})) {
    mark = 2;
    text = WideLittleEndianToAnsi(bytes.substr(2));
  } else if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    mark = 3;
    text = platform::Utf8ToAnsi(bytes.substr(3));
  }
  // A byte-order mark with nothing behind it is an empty page, not text to take as it is.
  if (text.empty() && !(mark > 0 && bytes.size() == mark)) {
    text = IsUtf8Text(bytes) ? platform::Utf8ToAnsi(bytes) : std::string(bytes);
  }
  return text;
}

std::string ZeroByteError(std::string_view source) {
  const size_t at = source.find('\0');
  if (at == std::string_view::npos) return {};
  // Neither a zero byte nor a line feed is ever part of a double-byte character, so the
  // bytes are counted as the compiler counts them.
  return PositionText(LineStarts(source.substr(0, at + 1)), at) + "Unknown char:0x00";
}

PageSourceMap::PageSourceMap(std::string name, std::string_view text)
    : files_{File{std::move(name), LineStarts(text)}}, pieces_{Piece{0, 0, 0}}, length_(text.size()) {}

const PageSourceMap::Piece* PageSourceMap::PieceAt(size_t at) const {
  if (pieces_.empty()) return nullptr;
  // The last piece starting at or before the byte: an empty piece gives way to the next.
  auto after = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                [](size_t offset, const Piece& piece) { return offset < piece.at; });
  return after == pieces_.begin() ? &pieces_.front() : &*(after - 1);
}

void PageSourceMap::Replace(size_t at, size_t length, const PageSourceMap& inner) {
  if (pieces_.empty()) return;
  const Piece* resumes = PieceAt(at + length);
  const Piece tail{at + inner.length_, resumes->file, resumes->offset + (at + length - resumes->at)};
  std::vector<Piece> pieces;
  for (const Piece& piece : pieces_) {
    if (piece.at < at) pieces.push_back(piece);
  }
  const auto first = static_cast<int32_t>(files_.size());
  files_.insert(files_.end(), inner.files_.begin(), inner.files_.end());
  for (const Piece& piece : inner.pieces_) pieces.push_back({at + piece.at, first + piece.file, piece.offset});
  pieces.push_back(tail);
  for (const Piece& piece : pieces_) {
    if (piece.at > at + length) pieces.push_back({piece.at - length + inner.length_, piece.file, piece.offset});
  }
  pieces_ = std::move(pieces);
  length_ = length_ - length + inner.length_;
}

std::string PageSourceMap::Place(std::string_view error, std::string_view compiled) const {
  if (files_.empty() || error.empty()) return std::string(error);
  long line = 0, column = 0;
  size_t rest = 0;
  // A file compiled as it is keeps its positions.
  const bool asItIs = pieces_.size() == 1 && pieces_.front().offset == 0;
  if (asItIs || !ReadPosition(error, &line, &column, &rest) || line < 1 || column < 1) {
    return files_.front().name + std::string(error);
  }
  const std::vector<size_t> starts = LineStarts(compiled);
  if (static_cast<size_t>(line) > starts.size()) return files_.front().name + std::string(error);
  const size_t at = std::min(starts[line - 1] + static_cast<size_t>(column - 1), compiled.size());
  const Piece& piece = *PieceAt(at);
  const File& file = files_[piece.file];
  return file.name + PositionText(file.lineStarts, piece.offset + (at - piece.at)) + std::string(error.substr(rest));
}
