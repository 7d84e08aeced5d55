#include "script/runtime/variable_stack.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/sstring.h"

namespace {

// A frame leaves without a look at its slots when none holds a reference, so every way a
// reference gets into a slot has to be seen, and cutting slots off has to forget them.
TEST(VariableStack, KnowsWhetherSlotsFromAPointHoldReferences) {
  sstring text("held");
  const _vm_data counted = VmString(text.get());
  VariableStack stack;
  for (int32_t i = 0; i < 4; ++i) stack.Push(i, VmInt(i));
  EXPECT_FALSE(stack.HoldsReferences(0));

  // A store into a lower slot, then plain pushes above it.
  stack.Store(1, counted);
  stack.Push(9, VmInt(9));
  EXPECT_TRUE(stack.HoldsReferences(0));
  EXPECT_TRUE(stack.HoldsReferences(1));
  EXPECT_FALSE(stack.HoldsReferences(2));

  // An insertion below the held slot moves it up by one.
  stack.Insert(0, 7, VmInt(7));
  EXPECT_TRUE(stack.HoldsReferences(2));
  EXPECT_FALSE(stack.HoldsReferences(3));

  // Cut off with its slot, the reference is forgotten; pushed again, it is seen again.
  std::vector<VariableStack::Slot> taken;
  stack.CutFrom(1, taken);
  for (const VariableStack::Slot& slot : taken) DropValue(slot.value);
  EXPECT_FALSE(stack.HoldsReferences(0));
  stack.Push(3, VmInt(3));
  stack.Push(4, counted);
  EXPECT_FALSE(stack.HoldsReferences(3));
  EXPECT_TRUE(stack.HoldsReferences(2));

  // A reference stored over by a plain value still counts until the slots go.
  stack.Store(2, VmInt(0));
  EXPECT_EQ(stack.ValueAt(2).type, VT_INT);
  stack.Truncate(1);
  EXPECT_FALSE(stack.HoldsReferences(0));
}

// A loop keeps pointers to its variables' records while the layout stays: every way a
// record below the end can move or change its name must change the layout, and the
// frames that come and go above it must not.
TEST(VariableStack, LayoutChangesWhenRecordsBelowTheEndMayMove) {
  VariableStack stack;
  for (int32_t i = 0; i < 3; ++i) stack.Push(i, VmInt(i));
  const uint32_t start = stack.Layout();
  const _vm_data* record = stack.PlainAt(2);

  // A frame above comes and goes; stores change values only.
  stack.Push(8, VmInt(8));
  stack.Store(2, VmInt(20));
  stack.Truncate(3);
  EXPECT_EQ(stack.Layout(), start);
  EXPECT_EQ(record->i, 20);

  stack.Insert(1, 7, VmInt(7));
  EXPECT_NE(stack.Layout(), start);
  EXPECT_EQ(stack.NameAt(3), 2);

  // Growing moves every record.
  const uint32_t inserted = stack.Layout();
  const int32_t count = stack.GetCount();
  for (int32_t i = count; i < 200; ++i) stack.Push(i, VmInt(i));
  EXPECT_NE(stack.Layout(), inserted);
  EXPECT_EQ(stack.ValueAt(3).i, 20);
}

// A name resolves through the table of innermost slots, which frames leave without
// touching: after any mix of pushes, namings, cuts, insertions and swaps, with names that
// share table entries, both searches must find what a scan from the end finds.
TEST(VariableStack, FindsTheInnermostSlotAsAScanDoes) {
  const int32_t names[] = {5, 5 + 2048, 5 + 4096, 6, 0, -3};
  auto scan = [](const VariableStack& stack, int32_t name, int32_t first) {
    for (int32_t i = stack.GetCount() - 1; i >= first; --i) {
      if (stack.NameAt(i) == name) return i;
    }
    return -1;
  };
  VariableStack stack;
  uint32_t random = 12345;
  auto next = [&random](uint32_t range) {
    random = random * 1103515245 + 12345;
    return (random >> 16) % range;
  };
  for (int32_t step = 0; step < 20000; ++step) {
    const int32_t name = names[next(6)];
    const int32_t count = stack.GetCount();
    switch (next(5)) {
      case 0: stack.PushInt(name, step); break;
      case 1: {
        const int32_t two[] = {name, names[next(6)]};
        const _vm_data values[] = {VmInt(1), VmInt(2)};
        if (two[0] != two[1]) stack.PushAll(two, values, 2, false);
        break;
      }
      case 2: {
        const int32_t first = stack.GetCount();
        stack.PushUnnamed();
        stack.Name(first, &name, 1);
        break;
      }
      case 3: stack.Truncate(count - static_cast<int32_t>(next(static_cast<uint32_t>(count) + 1) / 2)); break;
      case 4:
        if (count > 0) stack.Insert(static_cast<int32_t>(next(static_cast<uint32_t>(count))), name, VmInt(0));
        break;
    }
    for (const int32_t asked : names) {
      ASSERT_EQ(stack.Find(asked), scan(stack, asked, 0)) << "step " << step << " name " << asked;
      const int32_t first = stack.GetCount() / 2;
      ASSERT_EQ(stack.Find(asked, first), scan(stack, asked, first)) << "step " << step << " name " << asked;
    }
  }
}

}  // namespace
