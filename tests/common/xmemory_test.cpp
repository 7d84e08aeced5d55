/*
 * Exercises three block types and xsharemem. xmemory tries the heap first and falls back to a
 * zero-filled named mapping when the heap fails, throwing xexception only when both fail. smemory
 * throws a bare int32_t code, and xheapmemory throws xexception without trying a mapping. The
 * platform::testing switches force heap or mapping failures, and TearDown turns both off so that
 * one test's failures never carry into the next.
 */
#include "common/xmemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/counted.h"
#include "platform/memory_map.h"

namespace {

// Restores working allocations whatever the test did.
class MemoryBlocks : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::testing::FailHeapAllocations(false);
    platform::testing::FailMappings(false);
  }
};

std::string ExpectedMappingName(const void* share) {
  char name[80];
  // The expected name is the xsharemem object's address printed with %p, followed by the fixed
  // suffix, so live objects at different addresses get distinct names.
  std::snprintf(name, sizeof name, "%p-9B4DCC9A-2267-4721-8446-7F29E1F77C69", share);
  return name;
}

bool AllZero(const char* data, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) {
    if (data[i] != 0) return false;
  }
  return true;
}

TEST_F(MemoryBlocks, AllocReplacesAndZeroEmpties) {
  xmemory block;
  block.Alloc(100);
  ASSERT_NE(block.GetData(), nullptr);
  EXPECT_EQ(block.GetSize(), 100u);
  EXPECT_FALSE(block.IsMapped());
  std::memset(block.GetData(), 'x', 100);
  // Alloc replaces the block rather than resizing it; Alloc(0) frees it, leaving a null pointer
  // and zero size.
  block.Alloc(10);
  EXPECT_EQ(block.GetSize(), 10u);
  block.Alloc(0);
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetSize(), 0u);
}

TEST_F(MemoryBlocks, FailingHeapFallsBackToAZeroFilledMapping) {
  platform::testing::FailHeapAllocations(true);
  xmemory block;
  block.Alloc(5000);
  ASSERT_NE(block.GetData(), nullptr);
  EXPECT_TRUE(block.IsMapped());
  EXPECT_EQ(block.GetSize(), 5000u);
  EXPECT_TRUE(AllZero(block.GetData(), 5000));
  std::memset(block.GetData(), 1, 5000);

  // The next block replaces the mapping; the heap is tried first again.
  platform::testing::FailHeapAllocations(false);
  // With the heap working again, Alloc(10) replaces the mapping with a heap block and clears the
  // mapping name.
  block.Alloc(10);
  EXPECT_FALSE(block.IsMapped());
  EXPECT_STREQ(block.GetMappingName(), "");
  block.Alloc(0);
  EXPECT_EQ(block.GetSize(), 0u);
}

TEST_F(MemoryBlocks, TwoFallbacksHaveTheirOwnMappingNames) {
  platform::testing::FailHeapAllocations(true);
  xmemory a, b;
  a.Alloc(64);
  b.Alloc(64);
  ASSERT_TRUE(a.IsMapped());
  ASSERT_TRUE(b.IsMapped());
  EXPECT_NE(std::string(a.GetMappingName()), b.GetMappingName());
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_NE(std::string(a.GetMappingName()).find("-9B4DCC9A-2267-4721-8446-7F29E1F77C69"),
            std::string::npos);
}

TEST_F(MemoryBlocks, MappingNameCarriesTheBlocksAddress) {
  xsharemem share;
  ASSERT_EQ(share.Create(32), 1);
  EXPECT_EQ(share.GetName(), ExpectedMappingName(&share));
  // Create returns 1 when it makes a mapping and 0 when the share is already open, leaving size
  // and name unchanged.
  EXPECT_EQ(share.Create(32), 0);  // already open: nothing changes
  EXPECT_EQ(share.GetSize(), 32u);
  share.Close();
  EXPECT_STREQ(share.GetName(), "");

  platform::testing::FailMappings(true);
  // When mappings fail, Create returns 0, and the closed share keeps an empty name.
  EXPECT_EQ(share.Create(32), 0);
  EXPECT_STREQ(share.GetName(), "");
  EXPECT_FALSE(share.IsOpen());
}

TEST_F(MemoryBlocks, BothFailingThrowsOutOfMemory) {
  xmemory block;
  block.Alloc(16);
  platform::testing::FailHeapAllocations(true);
  platform::testing::FailMappings(true);
  try {
    block.Alloc(16);
    FAIL() << "no exception";
  } catch (const xexception& e) {
    EXPECT_EQ(e.code, 101);
  }
  // The failed Alloc has already released the old 16-byte block, so the block is left empty rather
  // than keeping its previous data.
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetSize(), 0u);
}

TEST_F(MemoryBlocks, AppendKeepsTheOldBytes) {
  xmemory block;
  block.Append("abc", 3);
  block.Append("de", 2);
  block.Append("", 0);
  ASSERT_EQ(block.GetSize(), 5u);
  EXPECT_EQ(std::string(block.GetData(), 5), "abcde");

  // Growing a mapped block moves its bytes to the heap; a failing heap throws.
  platform::testing::FailHeapAllocations(true);
  // The 2-byte block lands in a mapping because the heap fails. Append has to move it to the heap,
  // so it throws while the heap still fails, and once the heap works the 3 combined bytes end up
  // there.
  block.Alloc(2);
  ASSERT_TRUE(block.IsMapped());
  std::memcpy(block.GetData(), "xy", 2);
  EXPECT_THROW(block.Append("z", 1), xexception);
  platform::testing::FailHeapAllocations(false);
  block.Append("z", 1);
  EXPECT_FALSE(block.IsMapped());
  ASSERT_EQ(block.GetSize(), 3u);
  EXPECT_EQ(std::string(block.GetData(), 3), "xyz");
}

TEST_F(MemoryBlocks, PlainBlockThrowsTheBareCode) {
  smemory block;
  block.Alloc(8);
  EXPECT_EQ(block.GetSize(), 8u);
  platform::testing::FailHeapAllocations(true);
  try {
    block.Alloc(8);
    FAIL() << "no exception";
  } catch (int32_t code) {
    EXPECT_EQ(code, 101);
  }
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetSize(), 0u);
  block.Alloc(0);
  EXPECT_EQ(block.GetSize(), 0u);
}

TEST_F(MemoryBlocks, HeapBlockThrowsXExceptionWithoutTryingAMapping) {
  xheapmemory block;
  block.Alloc(16);
  EXPECT_EQ(block.GetSize(), 16u);
  platform::testing::FailHeapAllocations(true);
  try {
    block.Alloc(5000);
    FAIL() << "no exception";
  } catch (const xexception& e) {
    EXPECT_EQ(e.code, 101);
  }
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetSize(), 0u);
}

}  // namespace
