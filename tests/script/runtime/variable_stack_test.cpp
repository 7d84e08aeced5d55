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

}  // namespace
