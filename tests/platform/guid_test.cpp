/*
 * Checks NewGuid output: in each of 64 draws, data3's top nibble is 4 and data4[0]'s top two bits
 * are 10; two draws differ.
 */
#include "platform/guid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Guid, VersionAndVariantBitsAreSet) {
  for (int i = 0; i < 64; ++i) {
    platform::Guid guid{};
    ASSERT_TRUE(platform::NewGuid(&guid));
    EXPECT_EQ(guid.data3 >> 12, 4);
    EXPECT_EQ(guid.data4[0] >> 6, 2);
  }
}

TEST(Guid, TwoIdentifiersDiffer) {
  platform::Guid a{}, b{};
  ASSERT_TRUE(platform::NewGuid(&a));
  ASSERT_TRUE(platform::NewGuid(&b));
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
}

}  // namespace
