// The request's growable byte buffer. A zero byte is kept after the data (not counted in
// its length), so the bytes can be read as text without running past them.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/contracts/vyhttp.h"
#include "http/http_memory.h"

class CSocketBuffer : public vyhttp_buffer {
 public:
  CSocketBuffer() = default;
  ~CSocketBuffer() override = default;
  CSocketBuffer(const CSocketBuffer&) = delete;
  CSocketBuffer& operator=(const CSocketBuffer&) = delete;

  // Formats without cutting the text; an absent or empty format appends nothing.
  void AppendFormat(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  char* GetData() override { return length_ > 0 ? block_.get() : nullptr; }
  int32_t GetLength() override { return length_; }
  int32_t Reserve(int32_t size) override;
  void Append(const void* data, int32_t length) override;
  int32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  void Release() override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // False when memory runs out.
  bool AppendBytes(const void* data, int32_t length);
  // Drops the first n bytes; a large block left empty goes back.
  void Consume(int32_t n);
  // Empty again for a next request, keeping a small block only: a kept request holds it
  // while it waits.
  void Empty();
  // Held beside its first holder, which therefore may not reuse it.
  bool IsShared() const { return count_.load(std::memory_order_acquire) > 1; }
  // Exchanges the bytes and blocks of the two buffers.
  void Swap(CSocketBuffer& other);
  // Blocks grow, by doubling or by the room added, but not past this size (0: no
  // ceiling), so a body of known length ends in a block of its size.
  void SetGrowthCeiling(int32_t size) { ceiling_ = size; }

 private:
  friend struct HttpTestAccess;

  // Room for size bytes: the block grows to the needed size plus 1024 (below 1024 bytes)
  // or 2048, and to at least twice its size when appending, so that many small appends
  // do not copy the data again each time.
  bool Grow(int32_t size, bool appending);
  void SetLength(int32_t n);

  std::atomic<int32_t> count_{0};
  HttpBlock block_;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
  int32_t ceiling_ = 0;
};
