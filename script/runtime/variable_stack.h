// The variables of every frame of a run in one array, innermost frame last. A name
// resolves to its innermost variable (names are CMetaModule::NameId numbers), which a
// table keeps at hand, so that reading a caller's or the page's variable costs the same
// at any call depth; a frame's variables are the slots from its first one on.
#pragma once

#include <cassert>
#include <climits>
#include <cstdint>
#include <vector>

#include "common/always_inline.h"
#include "common/vm_data.h"
#include "script/runtime/node_value.h"

class VariableStack {
 public:
  // A plain record: the stack takes and gives back the value's reference itself,
  // so cutting frames off needs no destructor per slot.
  struct Slot {
    int32_t name;
    _vm_data value;
  };

  VariableStack() = default;
  VariableStack(const VariableStack&) = delete;
  VariableStack& operator=(const VariableStack&) = delete;
  // Frames are gone by the end of a run; what a test leaves is given back here.
  ~VariableStack();

  int32_t GetCount() const { return count_; }
  // Changes whenever slots below the end may move or change names (the stack grows, a
  // variable is inserted); frames leaving only cut slots off the end.
  uint32_t Layout() const { return layout_; }
  // The slot of the innermost variable of that name, or -1.
  VY_ALWAYS_INLINE int32_t Find(int32_t name) const {
    const Innermost& known = innermost_[name & kInnermostMask];
    const int32_t slot = known.slot;
    if (known.name == name && static_cast<uint32_t>(slot) < static_cast<uint32_t>(count_) &&
        slots_[slot].name == name) [[likely]] {
      return slot;
    }
    if (known.name == name && slot < 0) return -1;
    // Scanned in line: the operations that read a variable call nothing on their way.
    int32_t i = count_ - 1;
    while (i >= 0 && slots_[i].name != name) --i;
    Record(name, i);
    return i;
  }
  // The slot of the innermost variable of that name at or above first, or -1.
  int32_t Find(int32_t name, int32_t first) const {
    const Innermost& known = innermost_[name & kInnermostMask];
    if (known.name == name && (known.slot < 0 || (known.slot < count_ && slots_[known.slot].name == name))) {
      return known.slot >= first ? known.slot : -1;
    }
    for (int32_t i = count_ - 1; i >= first; --i) {
      if (slots_[i].name == name) return i;
    }
    return -1;
  }
  // True when slot i is on the stack and holds a variable of that name: a place the
  // lowering found is used only then.
  VY_ALWAYS_INLINE bool Holds(int32_t i, int32_t name) const {
    return static_cast<uint32_t>(i) < static_cast<uint32_t>(count_) && slots_[i].name == name;
  }
  // Slots found by a search or checked by Holds; a checked build asserts it.
  const _vm_data& ValueAt(int32_t i) const {
    assert(i >= 0 && i < count_);
    return slots_[i].value;
  }
  int32_t NameAt(int32_t i) const {
    assert(i >= 0 && i < count_);
    return slots_[i].name;
  }
  // The record of slot i itself, for writing ints in place over records without a
  // reference; valid while the layout stays and slot i is not cut off.
  _vm_data* PlainAt(int32_t i) {
    assert(i >= 0 && i < count_);
    return &slots_[i].value;
  }

  // As VmDataImpl::Assign: the slot holds the new value before its old one is
  // released, which may run script code that stores here again or grows the stack.
  VY_ALWAYS_INLINE void Store(int32_t i, const _vm_data& value) {
    assert(i >= 0 && i < count_);
    _vm_data& current = slots_[i].value;
    // One test for both: a string or object type (with or without a pointer) takes the counted path.
    static_assert((VT_OBJECT | 1) == VT_STRING);
    if (((current.type | 1) == VT_STRING) | ((value.type | 1) == VT_STRING)) [[unlikely]] return StoreCounted(i, value);
    current = MakeVm(value.type, value.raw);
  }
  // A new variable of the innermost frame.
  void Push(int32_t name, const _vm_data& value) {
    if (count_ == capacity_) Grow();
    Record(name, count_);
    slots_[count_++] = Slot{name, MakeVm(value.type, value.raw)};
    if (HoldsReference(value)) [[unlikely]] {
      HoldValue(value);
      heldEnd_ = count_;
    }
  }
  // Push for a value known to hold no reference. Growing is a call of its own, so that
  // a declaration pushing in room keeps no register for after it.
  VY_ALWAYS_INLINE void PushPlain(int32_t name, const _vm_data& value) {
    if (count_ == capacity_) [[unlikely]] return GrowAndPush(name, MakeVm(value.type, value.raw));
    Record(name, count_);
    slots_[count_++] = Slot{name, MakeVm(value.type, value.raw)};
  }
  // PushPlain for an int.
  VY_ALWAYS_INLINE void PushInt(int32_t name, int32_t value) { PushPlain(name, VmInt(value)); }
  // New variables of the innermost frame, one per name, with room made once; held
  // says whether any value may hold a reference.
  void PushAll(const int32_t* names, const _vm_data* values, int32_t count, bool held) {
    if (capacity_ - count_ < count) [[unlikely]] GrowFor(count);
    Slot* slot = slots_ + count_;
    for (int32_t i = 0; i < count; ++i) {
      slot[i].name = names[i];
      slot[i].value = MakeVm(values[i].type, values[i].raw);
      Record(names[i], count_ + i);
    }
    count_ += count;
    if (held) [[unlikely]] HoldPushed(count);
  }
  // A slot at the end for a value to come (none until then) under kUnnamed, a name
  // that nothing looks for: a call's argument before the callee's frame names it.
  _vm_data* PushUnnamed() {
    if (count_ == capacity_) [[unlikely]] Grow();
    Slot& slot = slots_[count_++];
    slot.name = kUnnamed;
    slot.value = MakeVm(VT_NONE);
    return &slot.value;
  }
  // Room for count more slots, so that PushUnnamedInRoom needs no test.
  void Reserve(int32_t count) {
    if (capacity_ - count_ < count) [[unlikely]] GrowFor(count);
  }
  // PushUnnamed after Reserve, with the value left for the caller to write.
  _vm_data* PushUnnamedInRoom() {
    Slot& slot = slots_[count_++];
    slot.name = kUnnamed;
    return &slot.value;
  }
  // Stores into slot i, which holds nothing of its own, a value whose reference the
  // stack takes over.
  void Adopt(int32_t i, const _vm_data& owned) {
    assert(i >= 0 && i < count_);
    slots_[i].value = MakeVm(owned.type, owned.raw);
    if (HoldsReference(owned) && heldEnd_ <= i) heldEnd_ = i + 1;
  }
  // Store for a value whose reference the stack takes over: the old value is released
  // last, as Store releases it.
  void Replace(int32_t i, const _vm_data& owned) {
    const _vm_data old = slots_[i].value;
    Adopt(i, owned);
    DropValue(old);
  }
  // Names the count slots from first on; most calls pass one or two.
  void Name(int32_t first, const int32_t* names, int32_t count) {
    if (count <= 0) return;
    slots_[first].name = names[0];
    Record(names[0], first);
    // A count known where the call is made leaves no loop.
#pragma GCC unroll 8
    for (int32_t i = 1; i < count; ++i) {
      slots_[first + i].name = names[i];
      Record(names[i], first + i);
    }
  }
  // Cuts off the slots from first on, the last first, each released once it is off.
  void DropFrom(int32_t first);
  static constexpr int32_t kUnnamed = INT32_MIN;
  // A new variable at position i; later slots move up by one.
  void Insert(int32_t i, int32_t name, const _vm_data& value);
  // True when a slot from first on holds an object or a string.
  bool HoldsReferences(int32_t first) const {
    for (int32_t i = first; i < heldEnd_; ++i) {
      if (HoldsReference(slots_[i].value)) return true;
    }
    return false;
  }
  // True when no slot from first on holds an object or a string, by the mark alone: a
  // frame of plain values leaves without looking at them.
  bool PlainFrom(int32_t first) const { return heldEnd_ <= first; }
  // Truncate for slots known to hold no reference (PlainFrom).
  void TruncatePlain(int32_t first) { count_ = first; }
  // Drops the slots from first on without giving back their references.
  void Truncate(int32_t first) {
    count_ = first;
    if (heldEnd_ > first) heldEnd_ = first;
  }
  // Moves the slots from first on into taken, which then holds their references.
  void CutFrom(int32_t first, std::vector<Slot>& taken);

 private:
  // A name's innermost slot as last seen: trusted only while that slot is still on the
  // stack under the name, since frames leave without touching the table; -1 when no slot
  // had the name. Every slot that takes a name records itself, so a slot above the one
  // recorded never holds the name. Names share entries modulo the table's size.
  struct Innermost {
    int32_t name;
    int32_t slot;
  };
  static constexpr int32_t kInnermostMask = 2047;
  VY_ALWAYS_INLINE void Record(int32_t name, int32_t slot) const {
    innermost_[name & kInnermostMask] = Innermost{name, slot};
  }
  // Records the names of the slots from first on, after they moved.
  void RecordFrom(int32_t first) const;

  void StoreCounted(int32_t i, const _vm_data& value);
  // PushPlain once the stack is full.
  [[gnu::noinline]] void GrowAndPush(int32_t name, _vm_data value);
  void Grow();
  // Room for count more slots.
  void GrowFor(int32_t count);
  // Takes a reference for each of the last count slots that holds one.
  void HoldPushed(int32_t count);

  std::vector<Slot> storage_;  // only its room is used: slots_ and capacity_ describe it
  Slot* slots_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  // No slot from here on holds a reference: every store of one moves it past its slot,
  // so a frame of plain values leaves without looking at them.
  int32_t heldEnd_ = 0;
  uint32_t layout_ = 0;
  mutable Innermost innermost_[kInnermostMask + 1] = {};
};
