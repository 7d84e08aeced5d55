#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

#include "script/runtime/block_shelf.h"

namespace {

void* NewBlock(size_t size) { return ::operator new(size); }

TEST(BlockShelf, GivesBackOnlyBlocksOfTheAskedSize) {
  struct Case {
    const char* name;
    size_t given;  // 0: nothing given
    size_t asked;
    bool found;
  };
  const Case cases[] = {
      {"an empty shelf", 0, 64, false},
      {"the same size", 96, 96, true},
      {"another size frees the kept one", 96, 128, false},
      {"too large to keep", 8192, 8192, false},
  };
  for (const Case& c : cases) {
    BlockShelf shelf;
    void* block = c.given ? NewBlock(c.given) : nullptr;
    if (block) shelf.Give(block, c.given);
    void* taken = shelf.Take(c.asked);
    EXPECT_EQ(taken != nullptr, c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(taken, block) << c.name;
    }
    ::operator delete(taken);
    EXPECT_EQ(shelf.Take(c.asked), nullptr) << c.name << ": taken once";
  }
}

TEST(BlockShelf, KeepsARunOfBlocksLastGivenFirstTakenAndFreesTheRest) {
  BlockShelf shelf;
  std::vector<void*> given;
  for (int i = 0; i < 100; ++i) given.push_back(NewBlock(64));
  for (void* block : given) shelf.Give(block, 64);
  // What the shelf had no room for is freed at once; what it kept comes back in turn.
  std::vector<void*> taken;
  while (void* block = shelf.Take(64)) taken.push_back(block);
  ASSERT_GE(taken.size(), 50u);
  ASSERT_LT(taken.size(), given.size());
  // The last given comes first; the rest of the kept run comes back last-kept first.
  EXPECT_EQ(taken[0], given.back());
  for (size_t i = 1; i < taken.size(); ++i) EXPECT_EQ(taken[i], given[taken.size() - 1 - i]);
  for (void* block : taken) ::operator delete(block);
  // Blocks left on the shelf go with it.
  shelf.Give(NewBlock(64), 64);
}

TEST(BlockShelf, ThreadsShareOneShelf) {
  BlockShelf shelf;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&shelf] {
      for (int i = 0; i < 2000; ++i) {
        void* block = shelf.Take(48);
        if (!block) block = NewBlock(48);
        static_cast<char*>(block)[47] = 1;  // the block is this thread's alone meanwhile
        shelf.Give(block, 48);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
