#include <gtest/gtest.h>

#include "common/member_table.h"
#include "tests/common/thrown_text.h"

namespace {

// Members listed out of order with names that share prefixes, so the sorted
// search has to tell "Add" from "AddAll" and "A".
constexpr auto kTable = MakeMembers<int>(
    {
        {"Zeta", MemberUse::kCreatedOnly, 5},
        {"AddAll", MemberUse::kCreatedOnly, 2},
        {"Add", MemberUse::kAnyObject, 1},
        {"Create", MemberUse::kAnyObject, 3},
        {"A", MemberUse::kAnyObject, 0},
        {"Mid", MemberUse::kCreatedOnly, 4},
    },
    MemberUse::kCreatedOnly, "thing must be created");

constexpr auto kOpen = MakeMembers<int>({{"Only", MemberUse::kAnyObject, 7}});

TEST(MemberTable, FindsEveryMemberByExactName) {
  const struct {
    const char* name;
    int handler;  // -1: not found
  } cases[] = {
      {"A", 0},      {"Add", 1},     {"AddAll", 2}, {"Create", 3}, {"Mid", 4},   {"Zeta", 5},
      {"add", -1},   {"Ad", -1},     {"AddAl", -1}, {"", -1},      {"Zz", -1},    {"0", -1},
  };
  for (const auto& c : cases) {
    const Member<int>* found = kTable.Find(c.name);
    EXPECT_EQ(found ? found->handler : -1, c.handler) << c.name;
  }
  EXPECT_EQ(kTable.Find(nullptr), nullptr);
}

TEST(MemberTable, CreatedRuleOfMembersAndUnknownNames) {
  // A created object reaches every member; an unknown name is null.
  EXPECT_EQ(*kTable.Reach("Mid", true), 4);
  EXPECT_EQ(kTable.Reach("Nope", true), nullptr);
  EXPECT_EQ(kTable.Reach(nullptr, true), nullptr);
  // The class object reaches only members open to it...
  EXPECT_EQ(*kTable.Reach("Create", false), 3);
  EXPECT_EQ(ThrownText([] { kTable.Reach("Mid", false); }), "thing must be created");
  // ...and fails on an unknown name too when the table says so.
  EXPECT_EQ(ThrownText([] { kTable.Reach("Nope", false); }), "thing must be created");
  EXPECT_EQ(ThrownText([] { kTable.Reach(nullptr, false); }), "thing must be created");
  EXPECT_EQ(kOpen.Reach("Nope", false), nullptr);
  EXPECT_EQ(*kOpen.Reach("Only", false), 7);
}

}  // namespace
