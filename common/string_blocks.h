// Many short strings made at once (the pieces of a split): each is a counted string
// object of its own, but they share blocks of memory, one allocation for many strings;
// a block is freed when the last of its strings goes.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/script_object.h"

class StringBlocks {
 public:
  StringBlocks() = default;
  StringBlocks(const StringBlocks&) = delete;
  StringBlocks& operator=(const StringBlocks&) = delete;
  ~StringBlocks();

  // A new string object (count 0) of the bytes, which hold no zero byte; null for none.
  // Throws "out of memory" when memory runs out.
  IScriptString* Make(std::string_view bytes);

  // A block holds this much at most, so a string kept alone keeps little memory with it;
  // a longer string is a block of its own.
  static constexpr size_t kBlockBytes = 8192;

  struct Block;  // counted by its strings; known only where they are made

 private:
  void NewBlock(size_t least);

  Block* block_ = nullptr;  // the block being filled, held by the maker too
  char* free_ = nullptr;
  size_t left_ = 0;
};
