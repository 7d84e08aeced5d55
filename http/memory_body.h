// A response body that lies in memory, sent after the response's head as a mapped file's
// bytes are: a large answer goes to its connection without being copied behind its head.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/contracts/vyhttp.h"
#include "http/socket_buffer.h"

class MemoryBody final : public vyhttp_file {
 public:
  // Takes the bytes of body, which is left empty.
  explicit MemoryBody(CSocketBuffer& body) { bytes_.Swap(body); }
  MemoryBody(const MemoryBody&) = delete;
  MemoryBody& operator=(const MemoryBody&) = delete;

  int GetDescriptor() override { return -1; }
  const char* GetMapping() override { return bytes_.GetData(); }
  int32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  void Release() override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

 private:
  ~MemoryBody() override = default;

  std::atomic<int32_t> count_{0};
  CSocketBuffer bytes_;
};
