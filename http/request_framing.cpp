#include "http/request_framing.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

constexpr int32_t kMalformed = 400;
constexpr int32_t kBodyTooLarge = 413;
constexpr int32_t kHeadersTooLarge = 431;
constexpr int32_t kNotImplemented = 501;

struct BodyLengthResult {
  int64_t length;
  int32_t refusal;
};

// Decimal digits only.
BodyLengthResult ReadLength(std::string_view text, int64_t max) {
  if (text.empty()) return {0, kMalformed};
  int64_t value = 0;
  bool tooLarge = false;
  for (char c : text) {
    if (c < '0' || c > '9') return {0, kMalformed};
    if (!tooLarge) value = value * 10 + (c - '0');
    tooLarge = tooLarge || value > max;
  }
  return tooLarge ? BodyLengthResult{0, kBodyTooLarge} : BodyLengthResult{value, 0};
}

// The options of one "Connection" header: a list of tokens in any case.
void ConnectionOptions(std::string_view value, bool* close, bool* keepAlive) {
  while (!value.empty()) {
    const size_t comma = value.find(',');
    const std::string_view token = Trim(value.substr(0, comma));
    value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    if (EqualsNoCase(token, "close")) *close = true;
    if (EqualsNoCase(token, "keep-alive")) *keepAlive = true;
  }
}

constexpr size_t kBareLineEnd = SIZE_MAX;

// The length of the header section through its blank line, 0 while that has not arrived,
// or kBareLineEnd when one of its lines ends in a CR or an LF alone. The bytes before
// `from` were looked at by an earlier call; none from `size` on is looked at.
size_t HeaderSectionEnd(const char* data, size_t from, size_t size) {
  size_t end = 0;
  // Every LF follows its CR, and the first that follows "\r\n\r" ends the section.
  for (size_t at = from; at < size; ++at) {
    const void* found = std::memchr(data + at, '\n', size - at);
    if (found == nullptr) break;
    at = static_cast<size_t>(static_cast<const char*>(found) - data);
    if (at == 0 || data[at - 1] != '\r') return kBareLineEnd;
    if (at >= 3 && data[at - 2] == '\n' && data[at - 3] == '\r') {
      end = at + 1;
      break;
    }
  }
  // Every CR has its LF after it; one at the very end may yet get it.
  const size_t to = end != 0 ? end : size;
  for (size_t at = from; at < to; ++at) {
    const void* found = std::memchr(data + at, '\r', to - at);
    if (found == nullptr) break;
    at = static_cast<size_t>(static_cast<const char*>(found) - data);
    if (at + 1 < size && data[at + 1] != '\n') return kBareLineEnd;
  }
  return end;
}

// Empty lines (CRLF, or a bare LF) at the start of the bytes; a CR that may yet be
// followed by its LF ends the count.
size_t LeadingEmptyLines(const char* data, size_t size) {
  size_t at = 0;
  for (;;) {
    if (at < size && data[at] == '\n') {
      at += 1;
    } else if (at + 1 < size && data[at] == '\r' && data[at + 1] == '\n') {
      at += 2;
    } else {
      return at;
    }
  }
}

}  // namespace

HeaderSection ReadHeaderSection(const char* headers, size_t size, int64_t maxBody) {
  std::string_view rest(headers, size);
  HeaderSection section{0, 0};
  bool seenLength = false;
  bool keepAlive = false;
  // The request line comes first and names no header.
  size_t end = rest.find("\r\n");
  const std::string_view requestLine = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
  while (!rest.empty()) {
    end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view rawName = line.substr(0, colon);
    std::string_view name = Trim(rawName);
    if (name.empty()) return {0, kMalformed};
    if (EqualsNoCase(name, "transfer-encoding")) return {0, kNotImplemented};
    if (EqualsNoCase(name, "connection")) {
      ConnectionOptions(line.substr(colon + 1), &section.closes, &keepAlive);
      continue;
    }
    if (!EqualsNoCase(name, "content-length")) continue;
    // "Content-Length :" reads one way here and another way further on: refused.
    if (name.size() != rawName.size()) return {0, kMalformed};
    BodyLengthResult value = ReadLength(Trim(line.substr(colon + 1)), maxBody);
    if (value.refusal != 0) return {0, value.refusal};
    if (seenLength && value.length != section.length) return {0, kMalformed};
    section.length = value.length;
    seenLength = true;
  }
  // An HTTP/1.0 client keeps the connection only when it asks to.
  if (!keepAlive && requestLine.ends_with(" HTTP/1.0")) section.closes = true;
  return section;
}

FrameResult RequestFramer::Next(const char* data, size_t size, const HttpLimits& limits) {
  size_t skip = 0;
  if (frameLength_ < 0) {
    skip = LeadingEmptyLines(data, size);
    if (skip > 0) {
      data += skip;
      size -= skip;
      searched_ = 0;
    }
    // Nothing past the limit is looked at, so the verdict on a header section is the same
    // whatever pieces its bytes arrive in. Lines end in CRLF: a CR or LF alone is refused
    // at once rather than waited out.
    const size_t limit = static_cast<size_t>(limits.maxHeaderBytes);
    const size_t window = size < limit ? size : limit;
    const size_t headerSize = HeaderSectionEnd(data, searched_ >= 3 ? searched_ - 3 : 0, window);
    if (headerSize == kBareLineEnd) return {FrameStatus::kRefused, skip, 0, kMalformed};
    if (headerSize == 0) {
      searched_ = window;
      if (size > limit) return {FrameStatus::kRefused, skip, 0, kHeadersTooLarge};
      return {FrameStatus::kIncomplete, skip, 0, 0};
    }
    HeaderSection section = ReadHeaderSection(data, headerSize - 4, limits.maxBodyBytes);
    if (section.refusal != 0) return {FrameStatus::kRefused, skip, 0, section.refusal};
    frameLength_ = static_cast<int64_t>(headerSize) + section.length;
    bodyLength_ = section.length;
    closes_ = section.closes;
  }
  if (static_cast<int64_t>(size) < frameLength_) return {FrameStatus::kIncomplete, skip, 0, 0};
  return {FrameStatus::kComplete, skip, frameLength_, 0, bodyLength_, closes_};
}
