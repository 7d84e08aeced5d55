/*
 * Checks the anonymous mapping calls and the test hooks that force allocation failures: a mapping
 * comes back zeroed and writable up to its last byte, a zero-size request gets null, and forcing
 * failures of one kind, mappings or heap allocations, leaves the other kind working.
 */
#include "platform/memory_map.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemoryMap, MappingIsZeroFilledAndWritable) {
  // 12293 bytes is five past three 4096-byte pages, so the last byte sits in a partly used page.
  const size_t size = 3 * 4096 + 5;
  auto* data = static_cast<unsigned char*>(platform::MapAnonymous(size));
  ASSERT_NE(data, nullptr);
  for (size_t i = 0; i < size; ++i) ASSERT_EQ(data[i], 0) << i;
  std::memset(data, 0xAB, size);
  EXPECT_EQ(data[size - 1], 0xAB);
  platform::UnmapAnonymous(data, size);
}

TEST(MemoryMap, EmptyMappingIsRefused) { EXPECT_EQ(platform::MapAnonymous(0), nullptr); }

TEST(MemoryMap, InjectedFailuresAffectOnlyTheirOwnKind) {
  platform::testing::FailMappings(true);
  EXPECT_EQ(platform::MapAnonymous(64), nullptr);
  char* bytes = platform::AllocateBytes(64);
  EXPECT_NE(bytes, nullptr);
  platform::FreeBytes(bytes);
  platform::testing::FailMappings(false);

  platform::testing::FailHeapAllocations(true);
  EXPECT_EQ(platform::AllocateBytes(64), nullptr);
  void* mapped = platform::MapAnonymous(64);
  EXPECT_NE(mapped, nullptr);
  platform::UnmapAnonymous(mapped, 64);
  platform::testing::FailHeapAllocations(false);

  bytes = platform::AllocateBytes(64);
  EXPECT_NE(bytes, nullptr);
  platform::FreeBytes(bytes);
}

}  // namespace
