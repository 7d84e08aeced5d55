// The lowered reads and stores of members and elements, and comparisons with null of a
// record read in place.
#include "script/runtime/lowered_ops.h"

#include "script/runtime/lowered_int_faces.h"
#include "script/runtime/lowered_row_lists.h"

namespace lowered {

using namespace faces;

namespace {

// ---- members and elements

NodeValue ReadProp(const LoweredOp& op, CScriptContext& context) {
  if (op.self) {
    if (const VmDataImpl* member = OwnMember(op, context)) [[likely]] return NodeValue(*member);
    if (const _UserObject* self = RunningInstance(context)) return ReadOwnMember(context, *self, op.name, op.Site().text);
  }
  NodeValue object = op.a->eval(*op.a, context);
  return ReadProperty(context, object, op.name, op.Site().text);
}

// The instance a variable holds, read in place without taking a reference: the
// variable keeps it while an operation reads or stores a member, which runs no code.
// Null for anything but an instance at its own level.
VY_ALWAYS_INLINE inline _UserObject* HeldInstance(const LoweredOp& variable, const CScriptContext& context) {
  const int32_t slot = SlotOf(variable.slot, context);
  if (slot < 0) [[unlikely]] return nullptr;
  const _vm_data& value = context.Variables().ValueAt(slot);
  if (value.type != VT_OBJECT) return nullptr;
  _UserObject* instance = AsInstance(value.o);
  return instance && instance->GetLevel() == 0 ? instance : nullptr;
}

// A member of the instance op.a's variable holds, through its class's table; null when
// the table cannot tell and the general access decides.
VY_ALWAYS_INLINE inline VmDataImpl* HeldMember(const LoweredOp& op, const CScriptContext& context) {
  const _UserObject* instance = HeldInstance(*op.a, context);
  return instance ? SiteMember(op, context, *instance) : nullptr;
}

// The cases of HeldMember and OwnMember that call nothing: the site's first kept entry,
// the place the lowering found in the method's own class. The member operations try
// them first and take the whole way apart, so that the common case saves no registers
// for the calls it does not make. Null when they cannot tell.
VY_ALWAYS_INLINE inline VmDataImpl* QuickHeldMember(const LoweredOp& op, const CScriptContext& context) {
  const _UserObject* instance = HeldInstance(*op.a, context);
  return instance ? KeptMember(op, *instance) : nullptr;
}

VY_ALWAYS_INLINE inline VmDataImpl* QuickOwnMember(const LoweredOp& op, const CScriptContext& context) {
  const _UserObject* self = RunningInstance(context);
  if (!self) [[unlikely]] return nullptr;
  if (VmDataImpl* member = self->MemberOf(op.Site().owner, op.Site().place, op.name)) [[likely]] return member;
  // An instance of a subclass, through the site's first kept entry.
  return KeptMember(op, *self);
}

VY_ALWAYS_INLINE inline VmDataImpl* NoQuickMember(const LoweredOp&, const CScriptContext&) { return nullptr; }

// The quick case of a finder, for the finders that have one.
template <auto kFind>
constexpr auto kQuickOf = NoQuickMember;
template <>
constexpr auto kQuickOf<HeldMember> = QuickHeldMember;
template <>
constexpr auto kQuickOf<OwnMember> = QuickOwnMember;

// A property of the library object op.a's variable holds ("a.Count"), read by the
// number its class's table gave the site for that class, the object uncounted (such a
// property runs no script code). False, with nothing done, when the variable holds no
// library object or its class reads the name only through GetProp. The result is as
// GetProp gives it, not counted.
[[gnu::noinline]] bool ReadLibraryProp(const LoweredOp& op, const CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.a->slot, context);
  if (slot < 0) return false;
  const _vm_data& value = context.Variables().ValueAt(slot);
  if (value.type != VT_OBJECT || !value.o || AsInstance(value.o)) return false;
  IScriptObject* object = value.o;
  const ScriptMethod* property = LibraryMember(op, object, &IScriptMethods::FindProperty);
  if (!property) return false;
  out = VmNull();
  out = *property->ReadFrom(object, &out);
  return true;
}

// ReadProp of a member that kFind finds (a member of `this`, or of an object a
// variable holds), and its plain face.
template <auto kFind>
[[gnu::noinline]] NodeValue ReadFoundPropWhole(const LoweredOp& op, CScriptContext& context) {
  if (const VmDataImpl* member = kFind(op, context)) [[likely]] return NodeValue(*member);
  if constexpr (kFind == HeldMember) {
    _vm_data out;
    if (ReadLibraryProp(op, context, out)) return NodeValue(out);
  }
  return ReadProp(op, context);
}

// A member's value that holds a reference, counted: apart, so that the reads that find
// the member in line call nothing else.
[[gnu::noinline]] NodeValue HeldMemberValue(const VmDataImpl& member) { return NodeValue(member); }

}  // namespace

template <auto kFind>
NodeValue faces::ReadFoundProp(const LoweredOp& op, CScriptContext& context) {
  if (const VmDataImpl* member = kQuickOf<kFind>(op, context)) [[likely]] {
    if (!HoldsReference(*member)) [[likely]] return NodeValue(MakeVm(member->type, member->raw));
    return HeldMemberValue(*member);
  }
  return ReadFoundPropWhole<kFind>(op, context);
}

namespace {

template <auto kFind>
[[gnu::noinline]] bool FoundMemberPlainWhole(const LoweredOp& op, CScriptContext& context, _vm_data& out);

}  // namespace

template <auto kFind>
bool faces::FoundMemberPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if (const VmDataImpl* member = kQuickOf<kFind>(op, context)) [[likely]] {
    // A member that holds a reference has no plain face.
    if (HoldsReference(*member)) return false;
    out = *member;
    return true;
  }
  return FoundMemberPlainWhole<kFind>(op, context, out);
}

namespace {

template <auto kFind>
bool FoundMemberPlainWhole(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const VmDataImpl* member = kFind(op, context);
  if constexpr (kFind == HeldMember) {
    if (!member) [[unlikely]] {
      if (!ReadLibraryProp(op, context, out)) return false;
      if (!HoldsReference(out)) return true;
      // A new string or object: given back at once; the caller reads it again.
      NodeValue dropped(out);
      return false;
    }
  }
  if (!member || HoldsReference(*member)) return false;
  out = *member;
  return true;
}

// Stores a plain record; over a record without a reference nothing is counted or given back.
VY_ALWAYS_INLINE inline void StorePlainMember(VmDataImpl& member, const _vm_data& value) {
  if (!HoldsReference(member)) [[likely]] {
    static_cast<_vm_data&>(member) = MakeVm(value.type, value.raw);
  } else {
    member = value;
  }
}

// A variable's value (op.b), counted, stored over a member (kFind) that holds no
// reference: nothing is given back, so no code runs meanwhile. False, with nothing
// done, in any other case.
template <auto kFind>
[[gnu::noinline]] bool StoreVariableMember(const LoweredOp& op, CScriptContext& context) {
  VmDataImpl* member = kFind(op, context);
  if (!member || HoldsReference(*member)) return false;
  const _vm_data* record = VariableRecord(*op.b, context);
  if (!record) return false;
  *member = *record;
  return true;
}

void WriteProp(const LoweredOp& op, CScriptContext& context) {
  if (op.self) {
    if (_UserObject* self = RunningInstance(context)) {
      NodeValue value = Appends(op) ? AppendedMember(op, context, *self, 0) : Value(op.b, context);
      // Found after the value, which may run code of any kind.
      if (VmDataImpl* member = OwnMember(op, context)) [[likely]] {
        *member = std::move(value);
        return;
      }
      WriteOwnMember(context, *self, op.name, op.Site().text, value);
      return;
    }
  }
  NodeValue object = op.a->eval(*op.a, context);
  CheckPropertyObject(object);
  const _UserObject* instance = Appends(op) ? AsInstance(object.o) : nullptr;
  NodeValue value = instance ? AppendedMember(op, context, *instance, instance->GetLevel()) : Value(op.b, context);
  WriteProperty(context, object, op.name, op.Site().text, value);
}

// WriteProp of a plain value (op.b has a plain face) to a member of `this`: stored
// without a value made. Reading the value has no effect, so any other case starts over.
template <bool kVariable>
[[gnu::noinline]] void WriteOwnPropWhole(const LoweredOp& op, CScriptContext& context);

template <bool kVariable>
void WriteOwnProp(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    _vm_data value;
    if (VariablePlain(*op.b, context, value)) [[likely]] {
      if (VmDataImpl* member = QuickOwnMember(op, context); member && !HoldsReference(*member)) [[likely]] {
        static_cast<_vm_data&>(*member) = MakeVm(value.type, value.raw);
        return;
      }
    }
  }
  WriteOwnPropWhole<kVariable>(op, context);
}

template <bool kVariable>
void WriteOwnPropWhole(const LoweredOp& op, CScriptContext& context) {
  _vm_data value;
  bool plain;
  if constexpr (kVariable) {
    plain = VariablePlain(*op.b, context, value);
  } else {
    plain = op.b->plain(*op.b, context, value);
  }
  if (plain) [[likely]] {
    if (VmDataImpl* member = OwnMember(op, context)) [[likely]] {
      StorePlainMember(*member, value);
      return;
    }
  } else if constexpr (kVariable) {
    if (StoreVariableMember<OwnMember>(op, context)) return;
  }
  WriteProp(op, context);
}

// WriteProp of a plain value (op.b has a plain face) to a member of an object a
// variable holds. The object is found first, as the general store finds it; reading
// the value has no effect, so any other case starts over. A variable's value of any
// kind is stored as well over a member that holds no reference (kVariable).
template <bool kVariable>
[[gnu::noinline]] void WriteHeldPropWhole(const LoweredOp& op, CScriptContext& context);

// Stores a value that holds a reference over a member that holds none.
[[gnu::noinline]] void HoldInMember(VmDataImpl& member, const _vm_data& value) { member = value; }

template <bool kVariable>
void WriteHeldProp(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    // Found first, as the whole way finds it.
    if (VmDataImpl* member = QuickHeldMember(op, context); member && !HoldsReference(*member)) [[likely]] {
      _vm_data value;
      if (VariablePlain(*op.b, context, value)) [[likely]] {
        static_cast<_vm_data&>(*member) = MakeVm(value.type, value.raw);
        return;
      }
      // The variable's string or object, counted: nothing is given back.
      if (HoldsReference(value)) return HoldInMember(*member, value);
    }
  }
  WriteHeldPropWhole<kVariable>(op, context);
}

template <bool kVariable>
void WriteHeldPropWhole(const LoweredOp& op, CScriptContext& context) {
  if (_UserObject* instance = HeldInstance(*op.a, context)) [[likely]] {
    _vm_data value;
    if (op.b->plain(*op.b, context, value)) [[likely]] {
      if (VmDataImpl* member = SiteMember(op, context, *instance)) [[likely]] {
        StorePlainMember(*member, value);
        return;
      }
    } else if constexpr (kVariable) {
      if (StoreVariableMember<HeldMember>(op, context)) return;
    }
  }
  WriteProp(op, context);
}

// "n = n <op> y" on a member kFind finds (of `this`, or "p.n = p.n <op> y" of an object
// a variable holds): an int member and a plain int operand are worked out and stored in
// place. Finding the member and reading the operand have no effect, so any other case
// starts over as the store of the operator's value. The operand is read inline when it
// is a variable.
template <auto kFind, int32_t kCode, bool kVariable>
[[gnu::noinline]] void UpdateMemberWhole(const LoweredOp& op, CScriptContext& context);

template <auto kFind, int32_t kCode, bool kVariable>
void UpdateMember(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    VmDataImpl* member = kQuickOf<kFind>(op, context);
    _vm_data operand;
    if (member && member->type == VT_INT && VariablePlain(*op.b->b, context, operand) && operand.type == VT_INT)
        [[likely]] {
      if (ComputeInt(member->i, operand.i, CodeOf<kCode>(*op.b), *member)) [[likely]] return;
    }
  }
  UpdateMemberWhole<kFind, kCode, kVariable>(op, context);
}

template <auto kFind, int32_t kCode, bool kVariable>
void UpdateMemberWhole(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp& right = *op.b->b;
  if (VmDataImpl* member = kFind(op, context)) [[likely]] {
    _vm_data operand;
    bool plain;
    if constexpr (kVariable) {
      plain = VariablePlain(right, context, operand);
    } else {
      plain = right.plain(right, context, operand);
    }
    if (member->type == VT_INT && plain && operand.type == VT_INT) [[likely]] {
      // Both records plain: the int goes over the int without a count.
      if (ComputeInt(member->i, operand.i, CodeOf<kCode>(*op.b), *member)) [[likely]] return;
    }
  }
  WriteProp(op, context);
}

// ---- comparisons with null

// Where an operand's record is kept, read in place: a variable's, or a member kFind finds.
template <auto kFind>
VY_ALWAYS_INLINE inline const _vm_data* MemberRecord(const LoweredOp& op, CScriptContext& context) {
  return kFind(op, context);
}

// "x == null" and "x != null" (kNullLeft: "null == x"), x's record read in place (kRecord,
// op.a or op.b): null is no text or number, so no object is asked and an object compares
// by its pointer alone; any other record is compared by the general rules, which run no
// code against null. False, with nothing done, when the record is kept nowhere.
template <int32_t kCode, RecordOf kRecord, bool kNullLeft>
VY_ALWAYS_INLINE inline bool NullComparison(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const _vm_data* record = kRecord(kNullLeft ? *op.b : *op.a, context);
  if (!record) [[unlikely]] return false;
  if (record->type == VT_OBJECT) [[likely]] {
    out = VmInt((record->o == nullptr) == (kCode == OP_EQ) ? 1 : 0);
    return true;
  }
  if constexpr (kNullLeft) {
    // A null on the left equals only a null object.
    out = VmInt(kCode == OP_EQ ? 0 : 1);
    return true;
  } else {
    return ComputePlain<kCode>(op, *record, VmNull(), out);
  }
}

template <int32_t kCode, RecordOf kRecord, bool kNullLeft>
bool NullComparisonPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return NullComparison<kCode, kRecord, kNullLeft>(op, context, out);
}

template <int32_t kCode, RecordOf kRecord, bool kNullLeft>
bool NullComparisonTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (NullComparison<kCode, kRecord, kNullLeft>(op, context, out)) [[likely]] return out.i != 0;
  return BinaryTruth<kCode>(op, context);
}

template <int32_t kCode, RecordOf kRecord, bool kNullLeft>
NodeValue NullComparisonValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (NullComparison<kCode, kRecord, kNullLeft>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

// A member of the instance at its own level whose record kHolder finds in place (op.a: a
// member, as in "a.b.c", or an element, as in "list[i].x"): finding either runs no code,
// so the holder stays where it is while its member is found. Null when the table cannot
// tell and the general access decides.
template <RecordOf kHolder>
VY_ALWAYS_INLINE inline VmDataImpl* MemberIn(const LoweredOp& op, const CScriptContext& context) {
  const _vm_data* holder = kHolder(*op.a, const_cast<CScriptContext&>(context));
  if (!holder || holder->type != VT_OBJECT) return nullptr;
  const _UserObject* instance = AsInstance(holder->o);
  return instance && instance->GetLevel() == 0 ? SiteMember(op, context, *instance) : nullptr;
}

// Calls then.operator()<kHolder>() with where the record of a member's object (holder)
// is found in place; false when it is kept nowhere.
template <class Then>
bool WithMemberHolder(const LoweredOp& holder, Then&& then) {
  if (holder.eval == ReadFoundProp<HeldMember>) return then.template operator()<MemberRecord<HeldMember>>();
  if (holder.eval == ReadOwnProp) return then.template operator()<MemberRecord<OwnMember>>();
  if (holder.eval == ReadFoundProp<MemberIn<MemberRecord<HeldMember>>>) {
    return then.template operator()<MemberRecord<MemberIn<MemberRecord<HeldMember>>>>();
  }
  if (holder.plain == HeldElementPlain<VariableRecord, true>) {
    return then.template operator()<ElementRecord<VariableRecord, true>>();
  }
  if (holder.plain == HeldElementPlain<VariableRecord, false>) {
    return then.template operator()<ElementRecord<VariableRecord, false>>();
  }
  return false;
}

bool IsNullConstant(const LoweredOp* op) {
  return op && op->eval == ConstantValue && op->constant.type == VT_OBJECT && !op->constant.o;
}

template <int32_t kCode, bool kNullLeft>
bool SetNullComparisonOf(LoweredOp& op, const LoweredOp& operand) {
  const auto set = [&]<RecordOf kRecord>() {
    op.plain = NullComparisonPlain<kCode, kRecord, kNullLeft>;
    op.test = NullComparisonTruth<kCode, kRecord, kNullLeft>;
    op.eval = NullComparisonValue<kCode, kRecord, kNullLeft>;
    return true;
  };
  if (operand.eval == VariableValue) return set.template operator()<VariableRecord>();
  if (operand.eval == ReadFoundProp<HeldMember>) return set.template operator()<MemberRecord<HeldMember>>();
  if (operand.eval == ReadOwnProp) return set.template operator()<MemberRecord<OwnMember>>();
  return false;
}

}  // namespace

// "==" or "!=" with a null constant on one side and a record read in place on the other.
template <int32_t kCode>
bool faces::SetNullComparison(LoweredOp& op) {
  if (!op.a || !op.b) return false;
  if (IsNullConstant(op.b)) return SetNullComparisonOf<kCode, false>(op, *op.a);
  if (IsNullConstant(op.a)) return SetNullComparisonOf<kCode, true>(op, *op.b);
  return false;
}

namespace {

NodeValue ReadElement(const LoweredOp& op, CScriptContext& context) {
  NodeValue collection = Value(op.a, context);
  NodeValue index = Value(op.b, context);
  if (collection.type == VT_OBJECT && collection.o) [[likely]] {
    if (const _vm_data* element = collection.o->ElementAt(index)) [[likely]] return NodeValue(*element);
  }
  return GetElement(collection, index);
}

// The operand keeps the collection alive: with a plain key no collection runs script
// code while it finds the element (no text form is asked for), so nothing can rebind
// the variable before the element is copied out. Any other case starts over.
template <RecordOf kRecord, bool kVariableIndex>
NodeValue ReadHeldElement(const LoweredOp& op, CScriptContext& context) {
  if (const _vm_data* element = ElementRecord<kRecord, kVariableIndex>(op, context)) [[likely]] {
    return NodeValue(*element);
  }
  return ReadElement(op, context);
}

void WriteElement(const LoweredOp& op, CScriptContext& context) {
  NodeValue collection = Value(op.a, context);
  NodeValue index = Value(op.b, context);
  IScriptCollection* items = CollectionForSet(collection);
  NodeValue value = Appends(op) ? AppendedElement(op, context, collection, index) : Value(op.C(), context);
  items->SetArrayProp(index, value);
}

// A value kept in place over an element that holds no object: the old value can only be
// a text, whose release runs nothing, so the store is done here as the list would do it.
[[gnu::noinline]] void ReplaceKept(_vm_data& element, const _vm_data& value) {
  const _vm_data old = element;
  HoldValue(value);
  element = MakeVm(value.type, value.raw);
  DropValue(old);
}

// An element in its list's row at a plain index, found in place; null when the element is
// kept anywhere else. Nothing is called on the way but the index's own plain face.
template <RecordOf kRecord, bool kVariableIndex>
VY_ALWAYS_INLINE inline const _vm_data* RowElementRecord(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  IScriptObject* items = HeldObject<kRecord, kVariableIndex>(op, context, index);
  return items ? items->RowElementAt(index) : nullptr;
}

template <RecordOf kRecord, bool kVariableIndex, LoweredOp::Plain kValue, RecordOf kValueRecord>
void WriteHeldElement(const LoweredOp& op, CScriptContext& context);

// WriteHeldElement without the value's record, out of line.
template <RecordOf kRecord, bool kVariableIndex, LoweredOp::Plain kValue>
[[gnu::noinline]] void WriteHeldAnyway(const LoweredOp& op, CScriptContext& context) {
  WriteHeldElement<kRecord, kVariableIndex, kValue, nullptr>(op, context);
}

// The element is found first, which proves the collection one, so the value is worked
// out where the general store would work it out; the value may run script code and the
// store may release an object whose "delete" does, so outside the plain case the store
// starts over.
// kValue: the value's plain face when the lowering knows it, else AnyPlain; kValueRecord:
// where the value is kept in place when it is found without a call (a variable, an element
// in a row), else null. With it, both records are found first and any other case goes on
// out of line, so the store of numbers between rows keeps no registers across a call.
template <RecordOf kRecord, bool kVariableIndex, LoweredOp::Plain kValue = AnyPlain,
          RecordOf kValueRecord = nullptr>
void WriteHeldElement(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  if constexpr (!kSameFace<kValueRecord, nullptr>) {
    if (IScriptObject* items = HeldObject<kRecord, kVariableIndex>(op, context, index)) [[likely]] {
      _vm_data* element = items->RowElementAt(index);
      const _vm_data* value = kValueRecord(*op.C(), context);
      if (element && value && !(element->type == VT_OBJECT && element->o)) [[likely]] {
        if (!HoldsReference(*element) && !HoldsReference(*value)) [[likely]] {
          *element = MakeVm(value->type, value->raw);
          return;
        }
        return ReplaceKept(*element, *value);
      }
    }
    return WriteHeldAnyway<kRecord, kVariableIndex, kValue>(op, context);
  } else {
    if (IScriptObject* items = HeldObject<kRecord, kVariableIndex>(op, context, index)) [[likely]] {
      // A plain value over a plain element: nothing runs, nothing is released.
      _vm_data plain;
      _vm_data* element = items->PlainElementAt(index);
      if (element && PlainOf<kValue>(*op.C(), context, plain)) [[likely]] {
        *element = MakeVm(plain.type, plain.raw);
        return;
      }
    }
    WriteElement(op, context);
  }
}

// "a[i] = a[i] <op> y" (so "a[i] += y" and "a[i]++" too), the collection and index on
// both sides one reading without effect: the element is found once and the result goes
// over it in place when both are plain. Reading y has no effect either, so the element
// stays where it was found; any other case starts over as the general store.
template <int32_t kCode>
[[gnu::noinline]] void UpdateElementAnyway(const LoweredOp& op, CScriptContext& context, _vm_data* element,
                                           const _vm_data& operand) {
  _vm_data result;
  if (element && ComputePlain<kCode>(*op.C(), *element, operand, result)) {
    *element = MakeVm(result.type, result.raw);
    return;
  }
  WriteElement(op, context);
}

template <RecordOf kRecord, bool kVariableIndex, int32_t kCode>
void UpdateHeldElement(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  if (IScriptObject* items = HeldObject<kRecord, kVariableIndex>(op, context, index)) [[likely]] {
    const LoweredOp& value = *op.C();
    _vm_data* element = items->PlainElementAt(index);
    _vm_data operand;
    if (value.b->plain(*value.b, context, operand)) [[likely]] {
      // Two ints: the result goes over the int without a count.
      if (element && element->type == VT_INT && operand.type == VT_INT &&
          ComputeInt(element->i, operand.i, CodeOf<kCode>(value), *element)) [[likely]] {
        return;
      }
      return UpdateElementAnyway<kCode>(op, context, element, operand);
    }
  }
  WriteElement(op, context);
}

// A key written as a text chain ("key" + i): its text is joined on the stack and the
// collection finds the element by those bytes, so no string is made unless the
// collection does not find elements by text or a new entry keeps the key.
class ChainKey {
 public:
  ChainKey(const LoweredOp& chain, CScriptContext& context) : parts_(chain, context) {
    fits_ = parts_.Size() <= sizeof bytes_;
    if (fits_) parts_.CopyTo(bytes_);
  }
  bool Fits() const { return fits_; }
  const char* Bytes() const { return bytes_; }
  int32_t Size() const { return static_cast<int32_t>(parts_.Size()); }
  NodeValue String() const { return parts_.Joined(); }

 private:
  TextParts parts_;
  bool fits_;
  char bytes_[128];
};

NodeValue ReadChainElement(const LoweredOp& op, CScriptContext& context) {
  NodeValue collection = Value(op.a, context);
  const ChainKey key(*op.b, context);
  if (key.Fits() && collection.type == VT_OBJECT && collection.o) [[likely]] {
    if (const _vm_data* element = collection.o->PeekTextElement(key.Bytes(), key.Size())) [[likely]] {
      return NodeValue(*element);
    }
  }
  return GetElement(collection, key.String());
}

void WriteChainElement(const LoweredOp& op, CScriptContext& context) {
  NodeValue collection = Value(op.a, context);
  const ChainKey key(*op.b, context);
  IScriptCollection* items = CollectionForSet(collection);
  NodeValue value = Value(op.C(), context);
  if (key.Fits() && items->StoreTextElement(key.Bytes(), key.Size(), value)) [[likely]] return;
  items->SetArrayProp(key.String(), value);
}

}  // namespace

void GetProp(LoweredOp& op) {
  op.eval = ReadProp;
  if (!op.self && IsVariable(op.a)) {
    op.eval = ReadFoundProp<HeldMember>;
    op.plain = FoundMemberPlain<HeldMember>;
    // "a.Count": a row list's count, read from its row.
    if (CountsList(op)) op.plain = RowCountPlain<FoundMemberPlain<HeldMember>>;
  } else if (!op.self && op.a) {
    WithMemberHolder(*op.a, [&]<RecordOf kHolder>() {
      op.eval = ReadFoundProp<MemberIn<kHolder>>;
      op.plain = FoundMemberPlain<MemberIn<kHolder>>;
      return true;
    });
  }
  if (!op.self) return;
  op.eval = ReadOwnProp;
  op.plain = FoundMemberPlain<OwnMember>;
}

namespace {

template <auto kFind>
void SetMemberUpdate(LoweredOp& op, const LoweredOp& value) {
  const bool variable = IsVariable(value.b);
  const bool known = WithIntOperator(value.code, [&]<int32_t kCode>() {
    op.run = variable ? UpdateMember<kFind, kCode, true> : UpdateMember<kFind, kCode, false>;
  });
  if (!known) op.run = variable ? UpdateMember<kFind, kAnyCode, true> : UpdateMember<kFind, kAnyCode, false>;
}

// Two reads of a variable that find the same one: the same name at the same place.
bool SameVariable(const LoweredOp& one, const LoweredOp& other) {
  return IsVariable(&one) && IsVariable(&other) && one.slot.name == other.slot.name &&
         one.slot.depth == other.slot.depth && one.slot.position == other.slot.position;
}

}  // namespace

void SetProp(LoweredOp& op) {
  op.run = WriteProp;
  const LoweredOp* value = op.b;
  if (op.self && value && value->plain) op.run = IsVariable(value) ? WriteOwnProp<true> : WriteOwnProp<false>;
  const bool held = !op.self && value && value->plain && IsVariable(op.a);
  if (held) op.run = IsVariable(value) ? WriteHeldProp<true> : WriteHeldProp<false>;
  // An update of the member itself by an operator (never "&&" or "||").
  const bool updates = value && value->eval != AndValue && value->eval != OrValue && value->b &&
                       value->b->plain && value->a && value->a->name == op.name && value->code != 0 &&
                       value->node && value->node->GetMetaType() == MT_EXPR_COMPUTE;
  if (updates && op.self && value->a->eval == ReadOwnProp) {
    SetMemberUpdate<OwnMember>(op, *value);
  } else if (updates && held && value->a->eval == ReadFoundProp<HeldMember> &&
             SameVariable(*value->a->a, *op.a)) {
    SetMemberUpdate<HeldMember>(op, *value);
  }
}

namespace {

// Whether a collection operand's record is kept in place (a variable, or an element of
// a variable's collection at a plain index), and where.
template <class Then>
bool WithRecord(const LoweredOp* collection, Then&& then) {
  if (IsVariable(collection)) {
    then.template operator()<VariableRecord>();
    return true;
  }
  if (!collection || !collection->plain) return false;
  if (collection->plain == HeldElementPlain<VariableRecord, true>) {
    then.template operator()<ElementRecord<VariableRecord, true>>();
    return true;
  }
  if (collection->plain == HeldElementPlain<VariableRecord, false>) {
    then.template operator()<ElementRecord<VariableRecord, false>>();
    return true;
  }
  return false;
}

bool IsTextChain(const LoweredOp* op) { return op && op->eval == TextJoinValue; }

}  // namespace

void ArrayGet(LoweredOp& op) {
  op.eval = IsTextChain(op.b) ? ReadChainElement : ReadElement;
  if (!op.b || !op.b->plain) return;
  const bool variable = IsVariable(op.b);
  WithRecord(op.a, [&]<RecordOf kRecord>() {
    op.eval = variable ? ReadHeldElement<kRecord, true> : ReadHeldElement<kRecord, false>;
    op.plain = variable ? HeldElementPlain<kRecord, true> : HeldElementPlain<kRecord, false>;
  });
}

// Two operands that read the same without effect: one operation on the same operands.
bool SameReading(const LoweredOp* x, const LoweredOp* y) {
  if (!x || !y) return x == y;
  if (IsVariable(x)) return IsVariable(y) && x->slot.name == y->slot.name;
  return x->plain && x->plain == y->plain && x->eval == y->eval && x->shape == y->shape &&
         (!x->IsWide() || (!x->List() && !y->List() && SameReading(x->C(), y->C()) && SameReading(x->D(), y->D()))) &&
         x->constant.type == y->constant.type && x->constant.raw == y->constant.raw && x->code == y->code &&
         x->name == y->name && x->self == y->self &&
         (!x->IsSited() || (x->Site().owner == y->Site().owner && x->Site().place == y->Site().place)) &&
         x->string == y->string && SameReading(x->a, y->a) && SameReading(x->b, y->b);
}

// An update of the element itself by an operator (never "&&" or "||") on a plain
// operand; read, the element has the plain face element.
bool UpdatesElement(const LoweredOp& op, LoweredOp::Plain element) {
  const LoweredOp* value = op.C();
  return value->eval != AndValue && value->eval != OrValue && value->code != 0 && value->b && value->b->plain &&
         value->node && value->node->GetMetaType() == MT_EXPR_COMPUTE && value->a && value->a->plain == element &&
         SameReading(value->a->a, op.a) && SameReading(value->a->b, op.b);
}

template <RecordOf kRecord, bool kVariableIndex>
void SetElementUpdate(LoweredOp& op) {
  switch (op.C()->code) {
    case OP_ADD: op.run = UpdateHeldElement<kRecord, kVariableIndex, OP_ADD>; break;
    case OP_SUB: op.run = UpdateHeldElement<kRecord, kVariableIndex, OP_SUB>; break;
    default: op.run = UpdateHeldElement<kRecord, kVariableIndex, kAnyCode>; break;
  }
}

// The store of a plain value: a variable's or an element's read inline, as a swap reads them.
template <RecordOf kRecord>
void SetElementWrite(LoweredOp& op, bool variableIndex) {
  const auto pick = [&]<LoweredOp::Plain kValue, RecordOf kValueRecord = nullptr>() {
    op.run = variableIndex ? WriteHeldElement<kRecord, true, kValue, kValueRecord>
                           : WriteHeldElement<kRecord, false, kValue, kValueRecord>;
  };
  if (IsVariable(op.C())) return pick.template operator()<VariablePlain, VariableRecord>();
  if (op.C()->plain == HeldElementPlain<VariableRecord, true>) {
    return pick.template operator()<HeldElementPlain<VariableRecord, true>, RowElementRecord<VariableRecord, true>>();
  }
  if (op.C()->plain == HeldElementPlain<VariableRecord, false>) {
    return pick.template operator()<HeldElementPlain<VariableRecord, false>, RowElementRecord<VariableRecord, false>>();
  }
  pick.template operator()<AnyPlain>();
}

void ArraySet(LoweredOp& op) {
  op.run = IsTextChain(op.b) ? WriteChainElement : WriteElement;
  if (!op.b || !op.b->plain || !op.C()) return;
  const bool variable = IsVariable(op.b);
  WithRecord(op.a, [&]<RecordOf kRecord>() {
    if (op.C()->plain) SetElementWrite<kRecord>(op, variable);
    if (!UpdatesElement(op, variable ? HeldElementPlain<kRecord, true> : HeldElementPlain<kRecord, false>)) return;
    variable ? SetElementUpdate<kRecord, true>(op) : SetElementUpdate<kRecord, false>(op);
  });
}

// The faces other areas pick or compare against.
template NodeValue faces::ReadFoundProp<OwnMember>(const LoweredOp& op, CScriptContext& context);
template bool faces::FoundMemberPlain<OwnMember>(const LoweredOp& op, CScriptContext& context, _vm_data& out);
template bool faces::SetNullComparison<OP_EQ>(LoweredOp& op);
template bool faces::SetNullComparison<OP_NE>(LoweredOp& op);

}  // namespace lowered
