// The JSON writer's output, and texts as quoted JSON strings escaped as jsoncpp's
// writers escape them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/copy_bytes.h"

// A growing text: appends without the checks and terminators std::string keeps.
class JsonText {
 public:
  // n bytes to write at the end.
  char* Extend(size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    char* at = data_.get() + size_;
    size_ += n;
    return at;
  }
  void Append(std::string_view text) {
    CopyBytes(Extend(text.size()), text.data(), text.size());
  }
  template <size_t N>
  void Append(const char (&literal)[N]) {
    std::memcpy(Extend(N - 1), literal, N - 1);
  }
  void Append(char c) { *Extend(1) = c; }
  void AppendSpaces(size_t n) { std::memset(Extend(n), ' ', n); }
  size_t Size() const { return size_; }
  void Truncate(size_t size) { size_ = size; }
  std::string_view View(size_t from = 0) const { return {data_.get() + from, size_ - from}; }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  // Throws "内存溢出" when memory runs out.
  void Grow(size_t n);

  std::unique_ptr<char, Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Appends the text (ANSI code page) quoted. Quote, backslash and control
// characters are escaped; every character past ASCII becomes \uXXXX escapes
// of its UTF-16 form (lower-case hexadecimal), so the result is pure ASCII.
void AppendJsonString(JsonText& out, std::string_view ansi);
// The same for a text already converted to UTF-8.
void AppendJsonUtf8String(JsonText& out, std::string_view utf8);
