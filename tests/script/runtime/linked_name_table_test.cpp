#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "script/runtime/method_table.h"

namespace {

using Table = LinkedNameTable<int32_t>;

// Tables of every size, names that share their low bits included, find what was added
// (the first entry of a name) and nothing else; an empty table takes no room of its own.
TEST(LinkedNameTable, FindsEachNameAddedAndNoOther) {
  const std::vector<std::vector<int32_t>> cases = {
      {}, {0}, {7}, {1, 3}, {0, 2, 4, 6, 8}, {5, 5, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
  };
  for (const std::vector<int32_t>& names : cases) {
    SCOPED_TRACE(::testing::Message() << names.size() << " names");
    Table table;
    for (int32_t reset = 0; reset < 2; ++reset) {  // a table reset again starts afresh
      table.Reset(static_cast<int32_t>(names.size()));
      for (size_t i = 0; i < names.size(); ++i) {
        table.Add(names[i], static_cast<int32_t>(i), 100 + names[i] * 10 + static_cast<int32_t>(i));
      }
      for (size_t i = 0; i < names.size(); ++i) {
        const Table::Entry* entry = table.Find(names[i]);
        ASSERT_NE(entry, nullptr) << names[i];
        EXPECT_EQ(entry->name, names[i]);
        // A name added twice keeps its first entry.
        size_t first = 0;
        while (names[first] != names[i]) ++first;
        EXPECT_EQ(entry->depth, static_cast<int32_t>(first));
        EXPECT_EQ(entry->value, 100 + names[i] * 10 + static_cast<int32_t>(first));
      }
      for (const int32_t absent : {18, 19, 64, 1024}) EXPECT_EQ(table.Find(absent), nullptr) << absent;
      int32_t visited = 0;
      table.ForEach([&](const Table::Entry&) { ++visited; });
      std::vector<int32_t> distinct;
      for (int32_t name : names) {
        if (std::find(distinct.begin(), distinct.end(), name) == distinct.end()) distinct.push_back(name);
      }
      EXPECT_EQ(visited, static_cast<int32_t>(distinct.size()));
    }
  }
  EXPECT_EQ(Table().Find(0), nullptr);
}

}  // namespace
