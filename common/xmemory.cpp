/*
 * Byte blocks are taken from the heap first. xmemory falls back to an anonymous mapping in its
 * xsharemem, and Free releases whichever kind mapped_ marks. Append always moves the data into a
 * new heap block.
 */
#include "common/xmemory.h"

#include <cstdio>
#include <cstring>

#include "common/counted.h"
#include "platform/memory_map.h"

namespace {

constexpr int32_t kOutOfMemory = 101;

}  // namespace

int32_t xsharemem::Create(uint32_t n) {
  if (open_ != 0) return 0;
  // The name pairs this object's address with a fixed suffix, so the name of each live block
  // differs.
  std::snprintf(name_, sizeof name_, "%p-9B4DCC9A-2267-4721-8446-7F29E1F77C69",
                static_cast<void*>(this));
  void* view = platform::MapAnonymous(n);
  if (view == nullptr) {
    name_[0] = '\0';
    return 0;
  }
  view_ = static_cast<char*>(view);
  open_ = 1;
  size_ = n;
  return 1;  // anonymous pages arrive zero-filled
}

void xsharemem::Close() {
  if (open_ == 0) return;
  platform::UnmapAnonymous(view_, size_);
  open_ = 0;
  view_ = nullptr;
  name_[0] = '\0';
  size_ = 0;
}

void xmemory::Free() {
  if (mapped_ != 0) {
    share_.Close();
  } else {
    platform::FreeBytes(data_);
  }
  mapped_ = 0;
  data_ = nullptr;
  size_ = 0;
}

void xmemory::Alloc(uint32_t n) {
  Free();
  if (n == 0) return;
  data_ = platform::AllocateBytes(n);
  if (data_ == nullptr) {
    if (share_.Create(n) == 0) throw xexception(kOutOfMemory);
    data_ = share_.GetData();
    mapped_ = 1;
  }
  size_ = n;
}

void xmemory::Append(const void* data, uint32_t n) {
  if (n == 0) return;
  // The check comes before the addition, so the total cannot wrap. Size 10 and n 5 give 15, but
  // any n above UINT32_MAX - 10 throws.
  if (n > UINT32_MAX - size_) throw xexception(kOutOfMemory);
  const uint32_t total = size_ + n;
  char* grown = platform::AllocateBytes(total);
  if (grown == nullptr) throw xexception(kOutOfMemory);
  if (size_ != 0) std::memcpy(grown, data_, size_);
  std::memcpy(grown + size_, data, n);
  // The old block goes only after the copy, and Free also ends a mapping.
  Free();
  data_ = grown;
  size_ = total;
}
