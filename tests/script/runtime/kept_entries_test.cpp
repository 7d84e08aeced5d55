/*
 * Checks KeptEntries, a small fixed set of entry pointers looked up by the class that owns them.
 * The first test checks which entries remain once more are kept than there are ways, and what Find
 * and First return for each. The second checks that threads keeping and finding at once only ever
 * get back the entry that matches the owner asked for.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "script/runtime/method_table.h"

namespace {

using Entry = MemberTable::Entry;

// Stand-ins for classes: only their addresses are compared.
const CMetaClass* ClassAt(const char* place) { return reinterpret_cast<const CMetaClass*>(place); }

Entry EntryOf(const CMetaClass* owner, int32_t offset) {
  Entry entry;
  // Every entry has the same name, so only owner and offset tell them apart.
  entry.name = 1;
  entry.value.owner = owner;
  entry.value.offset = offset;
  return entry;
}

TEST(KeptEntries, FindsOnlyTheEntriesKeptForAClass) {
  // Six distinct bytes give six distinct owner addresses.
  static const char places[6] = {};
  const CMetaClass* classes[6];
  for (int i = 0; i < 6; ++i) classes[i] = ClassAt(&places[i]);
  std::vector<Entry> entries;
  for (int i = 0; i < 6; ++i) entries.push_back(EntryOf(classes[i], 100 + i));

  struct Case {
    const char* name;
    int kept;  // entries 0..kept-1 kept in order
    int asked;  // -1: no class at all
    int found;  // -1: none
    bool first;  // found by the first way alone
  };
  // The cases show that a newly kept entry is the one First finds (one kept, or the fifth just
  // kept). Past the limit, the oldest ways are lost in order: the first, then the second. The
  // third is still found only by the full Find.
  const Case cases[] = {
      {"nothing kept, no class", 0, -1, -1, false},
      {"nothing kept, a class", 0, 0, -1, false},
      {"one kept, its class", 1, 0, 0, true},
      {"one kept, no class", 1, -1, -1, false},
      {"one kept, another class", 1, 1, -1, false},
      {"three kept, the third", 3, 2, 2, false},
      {"four kept, the fourth", 4, 3, 3, false},
      {"a fifth replaces the first", 5, 0, -1, false},
      {"a fifth is found", 5, 4, 4, true},
      {"a sixth replaces the second", 6, 1, -1, false},
      {"the third stays past six", 6, 2, 2, false},
  };
  for (const Case& c : cases) {
    KeptEntries<Entry> kept;
    for (int i = 0; i < c.kept; ++i) kept.Keep(&entries[i]);
    // Keeping an entry held already changes nothing.
    if (c.kept > 0 && c.kept <= KeptEntries<Entry>::kWays) kept.Keep(&entries[0]);
    const CMetaClass* owner = c.asked < 0 ? nullptr : classes[c.asked];
    const Entry* found = kept.Find(owner);
    EXPECT_EQ(found, c.found < 0 ? nullptr : &entries[c.found]) << c.name;
    EXPECT_EQ(kept.First(owner) != nullptr, c.first) << c.name;
  }
}

TEST(KeptEntries, ThreadsKeepingAndFindingSeeWholeEntries) {
  static const char places[8] = {};
  std::vector<Entry> entries;
  for (int i = 0; i < 8; ++i) entries.push_back(EntryOf(ClassAt(&places[i]), 200 + i));
  KeptEntries<Entry> kept;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        // (t * 3 + round) % 8 walks every thread through all eight entries from different starting
        // points, so keeps and finds overlap.
        const Entry& entry = entries[(t * 3 + round) % entries.size()];
        if (const Entry* found = kept.Find(entry.value.owner)) {
          // A found entry must be the very one for that owner; a mixed or half-written entry fails
          // here.
          EXPECT_EQ(found, &entry);
        } else {
          kept.Keep(&entry);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
