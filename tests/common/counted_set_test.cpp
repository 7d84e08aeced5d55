#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/counted_set.h"

namespace {

// The items with their counts, in any order.
std::vector<std::pair<int*, int32_t>> Contents(const CountedSet<int>& set) {
  std::vector<std::pair<int*, int32_t>> items;
  for (const auto& entry : set) items.emplace_back(entry.item, entry.count);
  std::sort(items.begin(), items.end());
  return items;
}

// The same adds and removes on a few items (searched in a row) and on many (through the
// index): the counts and what is left agree with a plain count.
TEST(CountedSet, AddsAndRemovesKeepEachCount) {
  for (const int size : {3, 40}) {
    std::vector<int> items(static_cast<size_t>(size));
    CountedSet<int> set;
    std::vector<int32_t> expected(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      const int32_t times = static_cast<int32_t>(i % 3) + 1;
      for (int32_t t = 0; t < times; ++t) set.Add(&items[i]);
      expected[i] = times;
    }
    // Oldest first, then every other one from the end, one count each.
    for (size_t i = 0; i < items.size(); i += 2) {
      EXPECT_TRUE(set.Remove(&items[i]));
      --expected[i];
    }
    for (size_t i = items.size(); i-- > 0;) {
      if (expected[i] > 0 && i % 2 == 1) {
        EXPECT_TRUE(set.Remove(&items[i]));
        --expected[i];
      }
    }
    int absent = 0;
    EXPECT_FALSE(set.Remove(&absent));
    std::vector<std::pair<int*, int32_t>> wanted;
    for (size_t i = 0; i < items.size(); ++i) {
      if (expected[i] > 0) wanted.emplace_back(&items[i], expected[i]);
    }
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(Contents(set), wanted) << size << " items";
    EXPECT_EQ(set.size(), wanted.size());
    for (const auto& [item, count] : wanted) {
      for (int32_t t = 0; t < count; ++t) EXPECT_TRUE(set.Remove(item));
      EXPECT_FALSE(set.Remove(item));
    }
    EXPECT_EQ(set.size(), 0u);
  }
}

}  // namespace
