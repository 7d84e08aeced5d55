#include "http/request_framing.h"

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

// Decimal digits only; -1 when malformed or above the maximum.
int64_t ReadLength(std::string_view text, int64_t max) {
  if (text.empty()) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > max) return -1;
  }
  return value;
}

}  // namespace

int64_t BodyLength(const char* headers, size_t size, int64_t maxBody) {
  std::string_view rest(headers, size);
  int64_t length = 0;
  bool seen = false;
  // The request line comes first and names no header.
  size_t end = rest.find("\r\n");
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
  while (!rest.empty()) {
    end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view rawName = line.substr(0, colon);
    std::string_view name = Trim(rawName);
    bool isLength = EqualsNoCase(name, "content-length");
    if (EqualsNoCase(name, "transfer-encoding")) return -1;
    if (!isLength) continue;
    // "Content-Length :" reads one way here and another way further on: refused.
    if (name.size() != rawName.size()) return -1;
    int64_t value = ReadLength(Trim(line.substr(colon + 1)), maxBody);
    if (value < 0 || (seen && value != length)) return -1;
    length = value;
    seen = true;
  }
  return length;
}

FrameResult RequestFramer::Next(const char* data, size_t size, const HttpLimits& limits) {
  if (frameLength_ < 0) {
    size_t from = searched_ >= 3 ? searched_ - 3 : 0;
    const char* found = nullptr;
    if (size >= 4) {
      std::string_view bytes(data, size);
      size_t at = bytes.find("\r\n\r\n", from);
      if (at != std::string_view::npos) found = data + at;
    }
    if (found == nullptr) {
      searched_ = size;
      if (size > static_cast<size_t>(limits.maxHeaderBytes)) return {FrameStatus::kRefused, 0};
      return {FrameStatus::kIncomplete, 0};
    }
    size_t headerSize = static_cast<size_t>(found - data) + 4;
    if (headerSize > static_cast<size_t>(limits.maxHeaderBytes)) return {FrameStatus::kRefused, 0};
    int64_t body = BodyLength(data, headerSize - 4, limits.maxBodyBytes);
    if (body < 0) return {FrameStatus::kRefused, 0};
    frameLength_ = static_cast<int64_t>(headerSize) + body;
  }
  if (static_cast<int64_t>(size) < frameLength_) return {FrameStatus::kIncomplete, 0};
  return {FrameStatus::kComplete, frameLength_};
}
