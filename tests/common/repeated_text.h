// A zero-terminated text of any length, even beyond 4 GiB, that costs one MiB of
// memory: one block of 'x' bytes mapped again and again into one address range.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

class RepeatedText {
 public:
  explicit RepeatedText(size_t length) {
    const size_t blocks = (length + kBlock - 1) / kBlock;
    size_ = (blocks + 1) * kBlock;
    // The range is reserved first so the repeated blocks land side by side; the
    // last block stays an anonymous zero block that ends the text.
    void* range = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return;
    base_ = static_cast<char*>(range);
    int fd = memfd_create("repeated_text", 0);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kBlock)) != 0 || !Fill(fd)) {
      if (fd >= 0) close(fd);
      return;
    }
    for (size_t i = 0; i < blocks; ++i) {
      void* at = mmap(base_ + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0);
      if (at == MAP_FAILED) {
        close(fd);
        return;
      }
    }
    close(fd);
    text_ = base_ + blocks * kBlock - length;
  }
  ~RepeatedText() {
    if (base_) munmap(base_, size_);
  }
  RepeatedText(const RepeatedText&) = delete;
  RepeatedText& operator=(const RepeatedText&) = delete;

  // Null when the mappings could not be made.
  const char* c_str() const { return text_; }

 private:
  static constexpr size_t kBlock = size_t(1) << 20;

  static bool Fill(int fd) {
    void* block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return false;
    std::memset(block, 'x', kBlock);
    munmap(block, kBlock);
    return true;
  }

  char* base_ = nullptr;
  size_t size_ = 0;
  const char* text_ = nullptr;
};
