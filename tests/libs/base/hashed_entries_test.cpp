#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "libs/base/hashed_entries.h"

namespace {

struct Entry {
  uint64_t hash;
  int key;
};

// Entries whose hashes are chosen so that their runs collide, wrap around the end of the
// table and cross the table's growth; each case removes some and every other entry must
// still be found, and the removed ones not.
TEST(HashedEntries, RemovingKeepsEveryOtherEntryFoundInCollidingRuns) {
  constexpr uint64_t kTop = uint64_t{1} << 63;
  struct Case {
    const char* name;
    std::vector<uint64_t> hashes;
    std::vector<int> removed;  // by position in hashes
  };
  const std::vector<Case> cases = {
      {"one home for all", {5, 5, 5, 5}, {0, 2}},
      {"run wraps past the end", {kTop | 7, kTop | 7, kTop | 7, 1}, {1}},
      {"hole before later homes", {kTop | 3, kTop | 3, 2, 2}, {0, 3}},
      {"after growth", {1, 2, 3, 4, 5, 6, 7, kTop | 1, kTop | 1, kTop | 2}, {9, 0, 7, 4}},
      {"all of them", {9, 9, kTop | 9}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::deque<Entry> entries;
    HashedEntries<Entry> index;
    for (size_t i = 0; i < c.hashes.size(); ++i) {
      entries.push_back(Entry{c.hashes[i], static_cast<int>(i)});
      index.ReserveOneMore();
      index.Add(c.hashes[i], &entries.back());
    }
    std::vector<bool> gone(c.hashes.size());
    for (int r : c.removed) {
      index.Remove(entries[r].hash, &entries[r]);
      gone[r] = true;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const int key = entries[i].key;
      Entry* found = index.Find(entries[i].hash, [&](const Entry& e) { return e.key == key; });
      EXPECT_EQ(found, gone[i] ? nullptr : &entries[i]) << "entry " << i;
    }
  }
}

TEST(HashedEntries, EmptyAndClearedFindNothing) {
  HashedEntries<Entry> index;
  const auto any = [](const Entry&) { return true; };
  EXPECT_EQ(index.Find(1, any), nullptr);
  Entry e{1, 0};
  index.Remove(1, &e);
  index.ReserveOneMore();
  index.Add(1, &e);
  EXPECT_EQ(index.Find(1, any), &e);
  index.Clear();
  EXPECT_EQ(index.Find(1, any), nullptr);
  index.ReserveOneMore();
  index.Add(1, &e);
  EXPECT_EQ(index.Find(1, any), &e);
}

}  // namespace
