// Byte blocks. xmemory falls back to an anonymous mapping (in place of memory backed by the
// system paging file) when the heap cannot give the bytes; xheapmemory and smemory have no
// fallback.
#pragma once

#include <cstdint>

#include "common/objarray.h"
#include "platform/memory_map.h"

// One mapped block, named after its own address so that every block's name differs.
class xsharemem {
 public:
  xsharemem() = default;
  virtual ~xsharemem() { Close(); }
  xsharemem(const xsharemem&) = delete;
  xsharemem& operator=(const xsharemem&) = delete;

  // 1 with a zero-filled block of n bytes; 0 when one is open already or the mapping fails.
  int32_t Create(uint32_t n);
  void Close();
  bool IsOpen() const { return open_ != 0; }
  char* GetData() const { return view_; }
  uint32_t GetSize() const { return size_; }
  const char* GetName() const { return name_; }

 private:
  int32_t open_ = 0;
  char* view_ = nullptr;
  char name_[80] = {};
  uint32_t size_ = 0;
};

class xmemory {
 public:
  xmemory() = default;
  virtual ~xmemory() { Free(); }
  xmemory(const xmemory&) = delete;
  xmemory& operator=(const xmemory&) = delete;

  // Replaces the block by n bytes, never copying the old ones; 0 leaves it empty. Throws
  // xexception 101 when neither the heap nor a mapping can give them.
  void Alloc(uint32_t n);
  // Grows the block by n bytes from the heap, keeping its content, and copies data
  // behind it; throws xexception 101 when the heap fails.
  void Append(const void* data, uint32_t n);

  char* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }
  bool IsMapped() const { return mapped_ != 0; }
  const char* GetMappingName() const { return share_.GetName(); }

 private:
  void Free();

  xsharemem share_;
  int32_t mapped_ = 0;
  char* data_ = nullptr;
  uint32_t size_ = 0;
};

// A heap-only byte block; OnFailure says what a failed allocation throws.
template <class OnFailure>
class heapmemory {
 public:
  heapmemory() = default;
  virtual ~heapmemory() { platform::FreeBytes(data_); }
  heapmemory(const heapmemory&) = delete;
  heapmemory& operator=(const heapmemory&) = delete;

  // Replaces the block by n bytes, never copying the old ones; 0 leaves it empty.
  void Alloc(uint32_t n) {
    platform::FreeBytes(data_);
    data_ = nullptr;
    size_ = 0;
    if (n == 0) return;
    data_ = platform::AllocateBytes(n);
    if (data_ == nullptr) OnFailure::OutOfMemory();
    size_ = n;
  }
  char* GetData() const { return data_; }
  uint32_t GetSize() const { return size_; }

 private:
  char* data_ = nullptr;
  uint32_t size_ = 0;
};

// The byte block of the studio and the class library: xexception 101 when the heap fails.
using xheapmemory = heapmemory<ThrowXException>;
// Throws the bare int32 101 when the heap fails.
using smemory = heapmemory<ThrowBareInt>;
