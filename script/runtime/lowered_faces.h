// What the areas of the lowered operations share (lowered_*.cpp): finding variables and
// members, the faces of values and of elements read in place. Everything here has one
// definition for the whole library, so the choosers can tell a face by its address.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include "common/always_inline.h"
#include "common/copy_bytes.h"
#include "common/counted.h"
#include "common/value_text_view.h"
#include "common/script_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/builtin_natives.h"
#include "script/runtime/int_operators.h"
#include "script/runtime/lowered_call.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_guard.h"
#include "script/runtime/meta_loop.h"
#include "script/runtime/operators.h"
#include "script/runtime/registry.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/int_cases.h"
#include "script/runtime/text_cases.h"
#include "script/runtime/user_object.h"
#include "script/runtime/lowered_ops.h"

namespace lowered::faces {

// The slot of the innermost variable of the name: at the place the lowering found when
// the slot there is on the stack and holds the name, else by the search through every
// frame; -1 when no frame has it. So no lowering, right or wrong, reads or writes outside
// the variables, and a place that misses gives what the tree gives. A place checked where
// its code was entered (VariablePlace::kEntered, kEnteredBelow) is taken as it stands: nothing its code
// runs moves or renames the variables that check saw. The innermost frame's variables and
// a function's parameters read from the block of its body are most of the reads; their
// paths call nothing, so the operations that read a variable need no frame of their own on
// the machine stack.
VY_ALWAYS_INLINE inline int32_t SlotOf(const VariablePlace& slot, const CScriptContext& context) {
  int32_t at;
  if (slot.depth == VariablePlace::kEntered) [[likely]] {
    at = context.TopSlot(slot.position);
    assert(context.Variables().Holds(at, slot.name));
    return at;
  }
  if (slot.depth == 0) [[likely]] {
    at = context.TopSlot(slot.position);
  } else if (slot.depth == VariablePlace::kEnteredBelow) {
    at = context.BelowTopSlot(slot.position);
    assert(context.Variables().Holds(at, slot.name));
    return at;
  } else if (slot.depth == 1) {
    at = context.BelowTopSlot(slot.position);
  } else if (slot.depth > 0) {
    at = context.SlotAtPlace(slot);
  } else {
    return context.Variables().Find(slot.name);
  }
  if (context.Variables().Holds(at, slot.name)) [[likely]] return at;
  return context.MissedPlace(slot.name);
}

inline NodeValue Value(const LoweredOp* op, CScriptContext& context) {
  return op ? op->eval(*op, context) : NullValue();
}

inline NodeValue DropThenNull(const LoweredOp& op, CScriptContext& context) {
  op.run(op, context);
  return NullValue();
}

inline void EvalDropped(const LoweredOp& op, CScriptContext& context) { op.eval(op, context); }

// The value a passing call gives when a throw left its callee and is pending: the
// statement that holds the call stops, as it would when the throw unwound it (PassThrows).
VY_ALWAYS_INLINE inline bool Passed(const NodeValue& value, const CScriptContext& context) {
  return value.type == VT_NONE && context.PendingFlow();
}

// ---- appends (lowered_appends.cpp)

// True for a store to a variable, a member or an element whose value is a chain of "+" on
// the holder's own text ("s = s + a + ...", the tree's AppendedCount): the chain's
// operands, the innermost first, are its list.
inline bool Appends(const LoweredOp& op) { return op.IsWide() && op.List(); }
// The store of such a chain to a variable that holds a string, its text taking the
// operands' texts; false, with nothing done, when the variable holds no string. kPasses:
// an operand that hands a throw back stops it, with nothing stored.
template <bool kPasses>
bool AppendToVariable(const LoweredOp& op, CScriptContext& context);
// The run of such a store to a variable: the append when the variable holds a string,
// else kOther, the store the lowering chose for the chain's value.
template <bool kPasses, LoweredOp::Run kOther>
void AppendOr(const LoweredOp& op, CScriptContext& context) {
  if (AppendToVariable<kPasses>(op, context)) return;
  kOther(op, context);
}
// The value such a chain (op.a the object, op.b the chain) gives a member of instance, searched
// from firstLevel on: its string with the operands' texts after it when it holds one, else
// the chain's value.
NodeValue AppendedMember(const LoweredOp& op, CScriptContext& context, const _UserObject& instance,
                         int32_t firstLevel);
// The same for the element of collection at index (op.C() the chain).
NodeValue AppendedElement(const LoweredOp& op, CScriptContext& context, const _vm_data& collection,
                          const _vm_data& index);

inline bool TruthOfValue(const LoweredOp& op, CScriptContext& context) { return IsTrue(op.eval(op, context)); }

inline _UserObject* RunningInstance(const CScriptContext& context) {
  const ScriptFrame* frame = context.InnermostFrame();
  return frame ? frame->GetInstance() : nullptr;
}

// The member op names of instance through the class-table entry the site kept first,
// when it is the one for the instance's class; else null. An entry names its class, and
// only instances of a class its table describes have one, so its owner is never null.
VY_ALWAYS_INLINE inline VmDataImpl* KeptMember(const LoweredOp& op, const _UserObject& instance) {
  const MemberTable::Entry* entry = op.Member().member.First(instance.LinkedClass());
  return entry ? instance.MemberAtOffset(entry->value.offset, op.name) : nullptr;
}

// The same through the site's other kept entries, then the instance's class table, which
// the site keeps for the next instance of the same class; null when the table cannot
// tell. It calls nothing, so the operations that call it keep their registers across it.
[[gnu::noinline]] inline VmDataImpl* TableMember(const LoweredOp& op, const CScriptContext& context,
                                                 const _UserObject& instance) {
  if (const MemberTable::Entry* kept = op.Member().member.Find(instance.LinkedClass())) {
    return instance.MemberAtOffset(kept->value.offset, op.name);
  }
  // Every entry a site keeps is of the module whose run this is.
  const MemberTable::Entry* entry = instance.LinkedMemberEntry(context.GetModule(), op.name);
  if (!entry) return nullptr;
  if (entry->value.owner == instance.LinkedClass()) op.Member().member.Keep(entry);
  return instance.EntryMember(entry, op.name);
}

// The member op names of instance, through the site's kept entry first.
VY_ALWAYS_INLINE inline VmDataImpl* SiteMember(const LoweredOp& op, const CScriptContext& context,
                                               const _UserObject& instance) {
  if (VmDataImpl* member = KeptMember(op, instance)) [[likely]] return member;
  return TableMember(op, context, instance);
}

// A member of `this`: at the place the lowering found when the instance is of the
// method's own class, else through the instance's class table; null when neither tells.
VY_ALWAYS_INLINE inline VmDataImpl* OwnMember(const LoweredOp& op, const CScriptContext& context) {
  const _UserObject* self = RunningInstance(context);
  if (!self) [[unlikely]] return nullptr;
  if (VmDataImpl* member = self->MemberOf(op.Site().owner, op.Site().place, op.name)) [[likely]] return member;
  return TableMember(op, context, *self);
}

// ---- values

inline NodeValue TreeValue(const LoweredOp& op, CScriptContext& context) { return op.node->Execute(context); }

inline NodeValue ConstantValue(const LoweredOp& op, CScriptContext&) { return NodeValue(op.constant); }

inline bool ConstantPlain(const LoweredOp& op, CScriptContext&, _vm_data& out) {
  out = op.constant;
  return true;
}

inline bool ConstantTruth(const LoweredOp& op, CScriptContext&) { return IsTrue(op.constant); }

inline void Nothing(const LoweredOp&, CScriptContext&) {}

inline NodeValue TextValue(const LoweredOp& op, CScriptContext&) { return NodeValue(VmString(op.string)); }

inline NodeValue VariableValue(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] return context.Variables().ValueAt(slot);
  return static_cast<const CMetaExprLocalVar*>(op.node)->ReadPredefined(context);
}

// Inline where a statement runs it as a known operation.
// Declining, it leaves in out the record of a value that holds a reference, or no value.
VY_ALWAYS_INLINE inline bool VariablePlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] {
    out = MakeVm(VT_NONE);
    return false;
  }
  out = context.Variables().ValueAt(slot);
  return !HoldsReference(out);
}

inline bool VariableTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] return IsTrue(context.Variables().ValueAt(slot));
  return IsTrue(static_cast<const CMetaExprLocalVar*>(op.node)->ReadPredefined(context));
}

// An operand's plain value: kPlain when the lowering knows the operation (see
// WithInlinePlain), else through it (AnyPlain).
inline bool AnyPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) { return op.plain(op, context, out); }

// True when two faces known to the lowering are the same function (or both null), told by
// the template arguments they make: the address of an inline function may be null to a
// compiler that checks null pointers (-fsanitize=undefined), so it does not fold their
// comparison.
template <auto kFace>
struct FaceTag {};
template <auto kOne, decltype(kOne) kOther>
constexpr bool kSameFace = std::is_same_v<FaceTag<kOne>, FaceTag<kOther>>;

template <LoweredOp::Plain kPlain>
VY_ALWAYS_INLINE inline bool PlainOf(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if constexpr (kSameFace<kPlain, AnyPlain>) {
    return op.plain(op, context, out);
  } else {
    return kPlain(op, context, out);
  }
}

// ---- elements in place

// The index as a plain record or a variable's string; a variable index is read in place,
// any other through its plain face (kIndex, see PlainOf).
template <bool kVariableIndex, LoweredOp::Plain kIndex = AnyPlain>
VY_ALWAYS_INLINE inline bool PlainIndex(const LoweredOp& op, CScriptContext& context, _vm_data& index) {
  if constexpr (kVariableIndex) {
    const int32_t slot = SlotOf(op.b->slot, context);
    if (slot < 0) [[unlikely]] return false;
    index = context.Variables().ValueAt(slot);
    // A string key is borrowed from the variable: finding an element by it runs no
    // script code and keeps nothing.
    return !HoldsReference(index) || index.type == VT_STRING;
  } else {
    return PlainOf<kIndex>(*op.b, context, index);
  }
}

// Where a collection operand's record is kept, read in place without any effect: the
// record stays until something runs that has one. Null when it is kept nowhere.
using RecordOf = const _vm_data* (*)(const LoweredOp&, CScriptContext&);

VY_ALWAYS_INLINE inline const _vm_data* VariableRecord(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  return slot >= 0 ? &context.Variables().ValueAt(slot) : nullptr;
}

// The object a collection operand holds (op.a, found by kRecord) and its plain index
// (op.b): the object as the operand keeps it, without a reference of its own; null
// when they are of another kind, with nothing done.
template <RecordOf kRecord, bool kVariableIndex, LoweredOp::Plain kIndex = AnyPlain>
VY_ALWAYS_INLINE inline IScriptObject* HeldObject(const LoweredOp& op, CScriptContext& context,
                                                  _vm_data& index) {
  const _vm_data* record = kRecord(*op.a, context);
  if (!record || record->type != VT_OBJECT || !PlainIndex<kVariableIndex, kIndex>(op, context, index)) [[unlikely]] {
    return nullptr;
  }
  return record->o;
}

// An element of a collection kept in place, found by its plain index in one call: the
// element stays in place too, so elements of elements are read the same way.
template <RecordOf kRecord, bool kVariableIndex, LoweredOp::Plain kIndex = AnyPlain>
VY_ALWAYS_INLINE inline const _vm_data* ElementRecord(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  IScriptObject* items = HeldObject<kRecord, kVariableIndex, kIndex>(op, context, index);
  return items ? items->ElementAt(index) : nullptr;
}

// An element found without effect that holds no reference; a missing one is left to
// the read, which fails as it should.
template <RecordOf kRecord, bool kVariableIndex>
VY_ALWAYS_INLINE inline bool HeldElementPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const _vm_data* element = ElementRecord<kRecord, kVariableIndex>(op, context);
  if (!element || HoldsReference(*element)) [[unlikely]] return false;
  out = MakeVm(element->type, element->raw);
  return true;
}

// ---- library members

// The member of a library object's class that the site names, found by the class's table
// (find: its methods or its properties) once per class the site meets and kept in op.Site().method;
// null when the object answers the name only by name (or has no table).
VY_ALWAYS_INLINE inline const ScriptMethod* LibraryMember(const LoweredOp& op, IScriptObject* object,
                                                          const ScriptMethod* (IScriptMethods::*find)(const char*)
                                                              const) {
  const auto* table = static_cast<const IScriptMethods*>(object->QueryContract(CK_METHODS));
  if (!table) return nullptr;
  const ScriptMethod* member = op.Site().method.load(std::memory_order_acquire);
  if (member && member->table == table) [[likely]] return member;
  member = (table->*find)(op.Site().text);
  if (member) op.Site().method.store(member, std::memory_order_release);
  return member;
}

// ---- made in one area, told apart by their address in others

template <auto kFind>
NodeValue ReadFoundProp(const LoweredOp& op, CScriptContext& context);
template <auto kFind>
bool FoundMemberPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out);
constexpr auto ReadOwnProp = ReadFoundProp<OwnMember>;

// Turns a call entered directly into one that hands a throw back (lowered_calls.cpp);
// false for any other operation.
bool PassingCall(LoweredOp& op);

NodeValue AndValue(const LoweredOp& op, CScriptContext& context);
NodeValue OrValue(const LoweredOp& op, CScriptContext& context);

}  // namespace lowered::faces
