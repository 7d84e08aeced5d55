// The variables of every frame of a run.
#include "script/runtime/variable_stack.h"

VariableStack::~VariableStack() {
  for (const Slot& slot : slots_) DropValue(slot.value);
}

void VariableStack::Store(int32_t i, const _vm_data& value) {
  const _vm_data& current = slots_[i].value;
  if (HoldsReference(current) && current.type == value.type && current.raw == value.raw) return;
  HoldValue(value);
  const _vm_data old = current;
  slots_[i].value = MakeVm(VT_NONE);
  DropValue(old);
  // What script code run by that release stored here meanwhile gives way too.
  const _vm_data meanwhile = slots_[i].value;
  slots_[i].value = MakeVm(value.type, value.raw);
  DropValue(meanwhile);
}

void VariableStack::Insert(int32_t i, int32_t name, const _vm_data& value) {
  slots_.insert(slots_.begin() + i, Slot{name, MakeVm(value.type, value.raw)});
  HoldValue(value);
}

void VariableStack::CutFrom(int32_t first, std::vector<Slot>& taken) {
  taken.assign(slots_.begin() + first, slots_.end());
  Truncate(first);
}
