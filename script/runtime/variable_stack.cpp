// The variables of every frame of a run.
#include "script/runtime/variable_stack.h"

#include <algorithm>

VariableStack::~VariableStack() {
  for (int32_t i = 0; i < count_; ++i) DropValue(slots_[i].value);
}

void VariableStack::StoreCounted(int32_t i, const _vm_data& value) {
  const _vm_data& current = slots_[i].value;
  if (HoldsReference(current) && current.type == value.type && current.raw == value.raw) return;
  HoldValue(value);
  if (HoldsReference(value) && heldEnd_ <= i) heldEnd_ = i + 1;
  const _vm_data old = current;
  slots_[i].value = MakeVm(value.type, value.raw);
  // Last: the release may run script code that stores here again or grows the stack.
  DropValue(old);
}

void VariableStack::Insert(int32_t i, int32_t name, const _vm_data& value) {
  ++layout_;
  if (count_ == capacity_) Grow();
  std::copy_backward(slots_ + i, slots_ + count_, slots_ + count_ + 1);
  slots_[i] = Slot{name, MakeVm(value.type, value.raw)};
  ++count_;
  if (heldEnd_ > i) ++heldEnd_;
  if (HoldsReference(value) && heldEnd_ <= i) heldEnd_ = i + 1;
  HoldValue(value);
  RecordFrom(i);
}

void VariableStack::RecordFrom(int32_t first) const {
  // In order, so that each name ends at its innermost slot among these.
  for (int32_t i = first; i < count_; ++i) Record(slots_[i].name, i);
}

void VariableStack::DropFrom(int32_t first) {
  for (int32_t i = count_ - 1; i >= first; --i) {
    const _vm_data value = slots_[i].value;
    Truncate(i);
    DropValue(value);
  }
}

void VariableStack::CutFrom(int32_t first, std::vector<Slot>& taken) {
  taken.assign(slots_ + first, slots_ + count_);
  Truncate(first);
}

void VariableStack::GrowFor(int32_t count) {
  while (capacity_ - count_ < count) Grow();
}

void VariableStack::HoldPushed(int32_t count) {
  for (int32_t i = count_ - count; i < count_; ++i) {
    if (!HoldsReference(slots_[i].value)) continue;
    HoldValue(slots_[i].value);
    heldEnd_ = count_;
  }
}

void VariableStack::GrowAndPush(int32_t name, _vm_data value) {
  Grow();
  PushPlain(name, value);
}

void VariableStack::Grow() {
  ++layout_;
  // Slots are plain records, so moving them is copying them.
  std::vector<Slot> larger(capacity_ ? 2 * static_cast<size_t>(capacity_) : 64);
  std::copy(slots_, slots_ + count_, larger.begin());
  storage_.swap(larger);
  slots_ = storage_.data();
  capacity_ = static_cast<int32_t>(storage_.size());
}
