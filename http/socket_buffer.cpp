/*
 * Keeps a request's bytes in one block of capacity plus one byte, the extra byte holding the zero
 * that each length change writes after the data. Appends and formatting go through Grow; Consume,
 * Empty and Reserve(0) shrink or free the block, and Swap trades whole blocks.
 */
#include "http/socket_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

constexpr int32_t kMaxCapacity = std::numeric_limits<int32_t>::max() - 4096;
// An emptied block above this size is freed rather than kept for the next bytes.
constexpr int32_t kKeptCapacity = 64 * 1024;
// A buffer emptied for reuse keeps a block of at most this size.
constexpr int32_t kReusedCapacity = 16 * 1024;

}  // namespace

void CSocketBuffer::SetLength(int32_t n) {
  length_ = n;
  if (!block_.empty()) block_.get()[n] = 0;
}

bool CSocketBuffer::Grow(int32_t size, bool appending) {
  if (size <= capacity_) return true;
  if (size > kMaxCapacity) return false;
  // For example, size 500 gives 1524, and size 5000 appended to a 4000-byte block gives 8000,
  // since doubling beats 7048; a ceiling of 6000 then caps it at 6000.
  int64_t capacity = size < 1024 ? size + 1024 : size + 2048;
  if (appending && capacity < 2 * static_cast<int64_t>(capacity_)) capacity = 2 * static_cast<int64_t>(capacity_);
  // A ceiling below the needed size is ignored rather than failing the growth.
  if (ceiling_ >= size && capacity > ceiling_) capacity = ceiling_;
  if (capacity > kMaxCapacity) capacity = kMaxCapacity;
  // The extra byte is the room for the zero that SetLength writes at index capacity_.
  if (!block_.Resize(static_cast<size_t>(capacity) + 1, static_cast<size_t>(length_))) return false;
  capacity_ = static_cast<int32_t>(capacity);
  SetLength(length_);
  return true;
}

int32_t CSocketBuffer::Reserve(int32_t size) {
  if (size <= 0) {
    block_.Reset();
    length_ = 0;
    capacity_ = 0;
    return 0;
  }
  return Grow(size, false) ? 0 : 1;
}

bool CSocketBuffer::AppendBytes(const void* data, int32_t length) {
  if (data == nullptr || length < 1) return true;
  // Checked as a subtraction so that length_ + length cannot overflow int32_t.
  if (length > kMaxCapacity - length_) return false;
  if (!Grow(length_ + length, true)) return false;
  std::memcpy(block_.get() + length_, data, static_cast<size_t>(length));
  SetLength(length_ + length);
  return true;
}

void CSocketBuffer::Append(const void* data, int32_t length) { AppendBytes(data, length); }

void CSocketBuffer::AppendFormat(const char* format, ...) {
  if (format == nullptr || *format == 0) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(text, sizeof text, format, copy);
  va_end(copy);
  // The first pass used a copy of the arguments, so args is still unused for the second pass into
  // the grown block.
  if (n > 0 && static_cast<size_t>(n) < sizeof text) {
    AppendBytes(text, n);
  } else if (n > 0 && n <= kMaxCapacity - length_ && Grow(length_ + n, true)) {
    // Formatted straight into the buffer: the kept zero byte makes room for vsnprintf's.
    std::vsnprintf(block_.get() + length_, static_cast<size_t>(n) + 1, format, args);
    SetLength(length_ + n);
  }
  va_end(args);
}

void CSocketBuffer::Consume(int32_t n) {
  if (n <= 0) return;
  if (n >= length_) {
    SetLength(0);
    if (capacity_ > kKeptCapacity) Reserve(0);
    return;
  }
  std::memmove(block_.get(), block_.get() + n, static_cast<size_t>(length_ - n));
  SetLength(length_ - n);
}

void CSocketBuffer::Empty() {
  // The ceiling is cleared first, so a previous body's length does not limit the next request's
  // growth.
  ceiling_ = 0;
  if (capacity_ > kReusedCapacity) {
    Reserve(0);
  } else {
    SetLength(0);
  }
}

void CSocketBuffer::Swap(CSocketBuffer& other) {
  std::swap(block_, other.block_);
  std::swap(length_, other.length_);
  std::swap(capacity_, other.capacity_);
  std::swap(ceiling_, other.ceiling_);
}
