// Copying short byte runs inline: texts appended piece by piece are mostly a few
// bytes long, where a call of memcpy costs more than the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The first and the last word of n bytes, which overlap when n is under two words.
template <class Word>
inline void CopyHeadAndTail(char* to, const char* from, size_t n) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

// Copies n bytes; the ranges must not overlap.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    CopyHeadAndTail<uint64_t>(to, from, n);
  } else if (n >= 4 && n < 8) {
    CopyHeadAndTail<uint32_t>(to, from, n);
  } else if (n > 16) {
    std::memcpy(to, from, n);
  } else if (n) {
    to[0] = from[0];
    to[n - 1] = from[n - 1];
    to[n / 2] = from[n / 2];
  }
}
