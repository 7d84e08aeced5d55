// The operations of the lowered form. Each does what its node's Execute does, with
// its operands run as lowered operations; the variants for operand kinds differ only
// in how fast they reach the same result, and fall back to the general operation
// whenever the kind does not hold (reading a variable or a constant has no effect).
#include "script/runtime/lowered_ops.h"

#include <algorithm>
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

namespace lowered {

namespace {

// The slot of the innermost variable of the name: at the place the lowering found, else
// by the search through every frame; -1 when no frame has it. The innermost frame's
// variables and a function's parameters read from the block of its body are most of the
// reads. No path calls out, so the operations that read a variable need no frame of
// their own on the machine stack.
VY_ALWAYS_INLINE inline int32_t SlotOf(const VariablePlace& slot, const CScriptContext& context) {
  int32_t at;
  if (slot.depth == 0) [[likely]] {
    at = context.TopSlot(slot.position);
  } else if (slot.depth == 1) {
    at = context.BelowTopSlot(slot.position);
  } else if (slot.depth > 0) {
    return context.SlotAtPlace(slot);
  } else {
    return context.Variables().Find(slot.name);
  }
  context.CheckPlace(at, slot);
  return at;
}

inline NodeValue Value(const LoweredOp* op, CScriptContext& context) {
  return op ? op->eval(*op, context) : NullValue();
}

NodeValue DropThenNull(const LoweredOp& op, CScriptContext& context) {
  op.run(op, context);
  return NullValue();
}

void EvalDropped(const LoweredOp& op, CScriptContext& context) { op.eval(op, context); }

bool TruthOfValue(const LoweredOp& op, CScriptContext& context) { return IsTrue(op.eval(op, context)); }

_UserObject* RunningInstance(const CScriptContext& context) {
  const ScriptFrame* frame = context.InnermostFrame();
  return frame ? frame->GetInstance() : nullptr;
}

// The member op names of instance through the class-table entry the site kept first,
// when it is the one for the instance's class; else null. An entry names its class, and
// only instances of a class its table describes have one, so its owner is never null.
VY_ALWAYS_INLINE inline VmDataImpl* KeptMember(const LoweredOp& op, const _UserObject& instance) {
  const MemberTable::Entry* entry = op.member.First(instance.LinkedClass());
  return entry ? instance.MemberAtOffset(entry->value.offset, op.name) : nullptr;
}

// The same through the site's other kept entries, then the instance's class table, which
// the site keeps for the next instance of the same class; null when the table cannot
// tell. It calls nothing, so the operations that call it keep their registers across it.
[[gnu::noinline]] VmDataImpl* TableMember(const LoweredOp& op, const CScriptContext& context,
                                          const _UserObject& instance) {
  if (const MemberTable::Entry* kept = op.member.Find(instance.LinkedClass())) {
    return instance.MemberAtOffset(kept->value.offset, op.name);
  }
  // Every entry a site keeps is of the module whose run this is.
  const MemberTable::Entry* entry = instance.LinkedMemberEntry(context.GetModule(), op.name);
  if (!entry) return nullptr;
  if (entry->value.owner == instance.LinkedClass()) op.member.Keep(entry);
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
  if (VmDataImpl* member = self->MemberOf(op.owner, op.place, op.name)) [[likely]] return member;
  return TableMember(op, context, *self);
}

// ---- values

NodeValue TreeValue(const LoweredOp& op, CScriptContext& context) { return op.node->Execute(context); }

NodeValue ConstantValue(const LoweredOp& op, CScriptContext&) { return NodeValue(op.constant); }

bool ConstantPlain(const LoweredOp& op, CScriptContext&, _vm_data& out) {
  out = op.constant;
  return true;
}

bool ConstantTruth(const LoweredOp& op, CScriptContext&) { return IsTrue(op.constant); }

void Nothing(const LoweredOp&, CScriptContext&) {}

NodeValue TextValue(const LoweredOp& op, CScriptContext&) { return NodeValue(VmString(op.string)); }

NodeValue VariableValue(const LoweredOp& op, CScriptContext& context) {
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

bool VariableTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] return IsTrue(context.Variables().ValueAt(slot));
  return IsTrue(static_cast<const CMetaExprLocalVar*>(op.node)->ReadPredefined(context));
}

// An operand's plain value: kPlain when the lowering knows the operation (see
// WithInlinePlain), else through it (AnyPlain).
bool AnyPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) { return op.plain(op, context, out); }

template <LoweredOp::Plain kPlain>
VY_ALWAYS_INLINE inline bool PlainOf(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if constexpr (kPlain == AnyPlain) {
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

// ---- operators

constexpr int32_t kAnyCode = -1;

template <int32_t kCode>
constexpr int32_t CodeOf(const LoweredOp& op) {
  return kCode == kAnyCode ? op.code : kCode;
}

VY_ALWAYS_INLINE inline NodeValue Apply(const _vm_data& left, const _vm_data& right, int32_t code) {
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, code, out)) [[likely]] return NodeValue(out);
  } else if (ComputeDoubles(left, right, code, out)) {
    return NodeValue(out);
  }
  return EvaluateAnyOperator(left, right, code);
}

// Two plain records under the operator: its result, when it holds no reference.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool ComputePlain(const LoweredOp& op, const _vm_data& left, const _vm_data& right,
                                          _vm_data& out) {
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return true;
  } else if (ComputeDoubles(left, right, CodeOf<kCode>(op), out)) {
    return true;
  }
  NodeValue value = EvaluateAnyOperator(left, right, CodeOf<kCode>(op));
  if (HoldsReference(value)) return false;
  out = value;
  return true;
}

// Both operands plain records: the operator's result, when it holds no reference.
template <int32_t kCode>
bool BinaryPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left = VmNull();
  _vm_data right;
  if (op.a && !op.a->plain(*op.a, context, left)) return false;
  if (!op.b->plain(*op.b, context, right)) return false;
  return ComputePlain<kCode>(op, left, right, out);
}

// Each operand made as a value.
template <int32_t kCode>
NodeValue BinaryOfValues(const LoweredOp& op, CScriptContext& context) {
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  return Apply(left, right, CodeOf<kCode>(op));
}

template <int32_t kCode>
NodeValue BinaryValue(const LoweredOp& op, CScriptContext& context) {
  if (op.plain) {
    _vm_data out;
    if (BinaryPlain<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  }
  // As BinaryOfValues does, written here so that calls' sums stay inline.
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  return Apply(left, right, CodeOf<kCode>(op));
}

template <int32_t kCode>
bool BinaryTruth(const LoweredOp& op, CScriptContext& context) {
  if (op.plain) {
    _vm_data out;
    if (op.plain(op, context, out)) [[likely]] return IsTrue(out);
  }
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    const int32_t truth = CompareNumbers(left.i, right.i, CodeOf<kCode>(op));
    if (truth >= 0) return truth;
  }
  return IsTrue(Apply(left, right, CodeOf<kCode>(op)));
}

// The left operand a variable (its place copied to op.slot), the right an int constant
// (op.constant).
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool VariableWithInt(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  if (left.type == VT_INT) [[likely]] return ComputeInt(left.i, op.constant.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out);
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool VariableWithIntPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return VariableWithInt<kCode>(op, context, out);
}

template <int32_t kCode>
NodeValue VariableWithIntValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (VariableWithInt<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool VariableWithIntTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] {
    const _vm_data& left = context.Variables().ValueAt(slot);
    if (left.type == VT_INT) [[likely]] {
      const int32_t truth = CompareNumbers(left.i, op.constant.i, CodeOf<kCode>(op));
      if (truth >= 0) return truth;
    } else if (_vm_data out; ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out)) {
      return IsTrue(out);
    }
  }
  return BinaryTruth<kCode>(op, context);
}

// The value and truth of an operator whose operands' kind kFast (its plain face) works
// out when the kind holds; any other case takes the general operation. Where kFast searches
// a variable by name in line, GCC at -O2 loses track of which paths write out.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int32_t kCode, LoweredOp::Plain kFast>
NodeValue FastValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (kFast(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryOfValues<kCode>(op, context);
}

template <int32_t kCode, LoweredOp::Plain kFast>
bool FastTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (kFast(op, context, out)) [[likely]] return IsTrue(out);
  return BinaryTruth<kCode>(op, context);
}
#pragma GCC diagnostic pop

// The left operand a variable (its place copied to op.slot), the right a double
// constant (op.constant).
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool VariableWithDouble(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  return ComputeDoubles(context.Variables().ValueAt(slot), op.constant, CodeOf<kCode>(op), out);
}

// The left operand any plain operation (read by kLeft, see PlainOf), the right a double
// constant (op.constant), as "i % 10 * 0.5" is.
template <int32_t kCode, LoweredOp::Plain kLeft>
bool PlainWithDouble(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left;
  if (!PlainOf<kLeft>(*op.a, context, left)) [[unlikely]] return false;
  return ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out);
}

// Both operands variables, the left one's place copied to op.slot.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool TwoVariables(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t left = SlotOf(op.slot, context);
  const int32_t right = SlotOf(op.b->slot, context);
  if ((left | right) < 0) [[unlikely]] return false;
  const VariableStack& variables = context.Variables();
  const _vm_data& a = variables.ValueAt(left);
  const _vm_data& b = variables.ValueAt(right);
  if (a.type == VT_INT && b.type == VT_INT) [[likely]] return ComputeInt(a.i, b.i, CodeOf<kCode>(op), out);
  if (ComputeDoubles(a, b, CodeOf<kCode>(op), out)) return true;
  if constexpr (kCode != kAnyCode && (kCode < OP_LT || kCode > OP_NE)) return false;
  // Two texts compare in place, without a count taken on either.
  const int32_t truth = CompareStrings(a, b, CodeOf<kCode>(op));
  if (truth < 0) return false;
  out = VmBool(truth != 0);
  return true;
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool TwoVariablesPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return TwoVariables<kCode>(op, context, out);
}

template <int32_t kCode>
NodeValue TwoVariablesValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (TwoVariables<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool TwoVariablesTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (TwoVariables<kCode>(op, context, out)) [[likely]] return IsTrue(out);
  return BinaryTruth<kCode>(op, context);
}

// The left operand a member of `this` (op.a), the right a variable (op.b): "n + k".
template <int32_t kCode>
bool MemberWithVariable(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const VmDataImpl* left = OwnMember(*op.a, context);
  _vm_data right;
  if (!left || !VariablePlain(*op.b, context, right)) [[unlikely]] return false;
  if (left->type == VT_INT && right.type == VT_INT) [[likely]] return ComputeInt(left->i, right.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(*left, right, CodeOf<kCode>(op), out);
}

// The left operand a variable (its place copied to op.slot), the right a text constant
// (op.constant, the module's string borrowed, its text in op.text), under a comparison: a
// string variable compares in place.
template <int32_t kCode>
bool VariableWithText(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if constexpr (kCode != kAnyCode && (kCode < OP_LT || kCode > OP_NE)) return false;
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  if (left.type != VT_STRING) return false;
  const int32_t truth = left.s == op.constant.s ? CompareNumbers(0, 0, CodeOf<kCode>(op))
                                                : CompareTexts(TextOf(left.s), op.text, CodeOf<kCode>(op));
  if (truth < 0) return false;
  out = VmBool(truth != 0);
  return true;
}

// The truth of a comparison "w == "red"" as VariableWithText finds it, a string
// variable's text compared at once: conditions and "&&"/"||" test it inline.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool VariableWithTextTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] {
    const _vm_data& left = context.Variables().ValueAt(slot);
    if (left.type == VT_STRING) [[likely]] {
      const int32_t truth =
          left.s == op.constant.s ? CompareNumbers(0, 0, kCode) : CompareTexts(TextOf(left.s), op.text, kCode);
      if (truth >= 0) [[likely]] return truth;
    }
  }
  return FastTruth<kCode, VariableWithText<kCode>>(op, context);
}

// The left operand an element read in place (op.a, of a variable's collection at a
// plain index, a variable index when kVariableIndex), the right a variable (op.b):
// "a[i] < p". The element is not copied, so nothing is counted.
template <int32_t kCode, bool kVariableIndex>
bool ElementWithVariable(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const _vm_data* left = ElementRecord<VariableRecord, kVariableIndex>(*op.a, context);
  const _vm_data* right = VariableRecord(*op.b, context);
  if (!left || !right) [[unlikely]] return false;
  if (left->type == VT_INT && right->type == VT_INT) [[likely]] return ComputeInt(left->i, right->i, CodeOf<kCode>(op), out);
  return ComputeDoubles(*left, *right, CodeOf<kCode>(op), out);
}

// The truth of a comparison "a[i] < p" as ElementWithVariable finds it, two ints
// compared at once: loops and ifs test it inline.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool ElementWithVariableTruth(const LoweredOp& op, CScriptContext& context) {
  const _vm_data* left = ElementRecord<VariableRecord, true>(*op.a, context);
  const _vm_data* right = VariableRecord(*op.b, context);
  if (left && right && left->type == VT_INT && right->type == VT_INT) [[likely]] {
    const int32_t truth = CompareNumbers(left->i, right->i, kCode);
    if (truth >= 0) [[likely]] return truth;
  }
  return FastTruth<kCode, ElementWithVariable<kCode, true>>(op, context);
}

// The left operand an element read in place as above, the right a text constant
// (op.constant, the module's string borrowed), under a comparison: a string element
// compares in place, without a count taken.
template <int32_t kCode, bool kVariableIndex>
bool ElementWithText(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if constexpr (kCode != kAnyCode && (kCode < OP_LT || kCode > OP_NE)) return false;
  const _vm_data* left = ElementRecord<VariableRecord, kVariableIndex>(*op.a, context);
  if (!left) [[unlikely]] return false;
  const int32_t truth = CompareStrings(*left, op.constant, CodeOf<kCode>(op));
  if (truth < 0) return false;
  out = VmBool(truth != 0);
  return true;
}

// Both operands plain, each read by kLeft and kRight: VariablePlain inline, or AnyPlain
// through the operand's own face.
template <int32_t kCode, LoweredOp::Plain kLeft, LoweredOp::Plain kRight>
VY_ALWAYS_INLINE inline bool OperandsPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left;
  _vm_data right;
  if (!PlainOf<kLeft>(*op.a, context, left) || !PlainOf<kRight>(*op.b, context, right)) [[unlikely]] return false;
  return ComputePlain<kCode>(op, left, right, out);
}

enum class Operands {
  kAny,
  kVariableWithInt,
  kVariableWithDouble,
  kTwoVariables,
  kMemberWithVariable,
  kVariableWithText,
  kPlainWithInt,
  kElementWithVariable,
  kVariableElementWithVariable,
  kPlainWithDouble,
  kElementWithText,
  kVariableElementWithText,
  kVariableWithPlain,
  kPlainWithVariable,
  kTwoElements,
};

// The three faces of an operator whose operands' kind kFast works out.
template <int32_t kCode, LoweredOp::Plain kFast>
void SetFast(LoweredOp& op) {
  op.eval = FastValue<kCode, kFast>;
  op.test = FastTruth<kCode, kFast>;
  op.plain = kFast;
}

template <bool kElements = true, class Visit>
void WithInlinePlain(const LoweredOp& operand, Visit&& visit);

// Arithmetic reads its left operand inline when the lowering knows its face.
template <int32_t kCode>
void SetPlainWithDouble(LoweredOp& op) {
  if constexpr (kCode == OP_ADD || kCode == OP_SUB || kCode == OP_MUL || kCode == OP_DIV) {
    WithInlinePlain(*op.a, [&]<LoweredOp::Plain kLeft>() { SetFast<kCode, PlainWithDouble<kCode, kLeft>>(op); });
  } else {
    SetFast<kCode, PlainWithDouble<kCode, AnyPlain>>(op);
  }
}

// A variable and a plain operand (the left one when kPlainLeft): a comparison reads the
// plain operand inline when the lowering knows its face, as in "d * d <= n".
template <int32_t kCode, bool kPlainLeft>
void SetOperandsPlain(LoweredOp& op) {
  if constexpr (kCode >= OP_LT && kCode <= OP_NE) {
    WithInlinePlain(kPlainLeft ? *op.a : *op.b, [&]<LoweredOp::Plain kPlain>() {
      if constexpr (kPlainLeft) {
        SetFast<kCode, OperandsPlain<kCode, kPlain, VariablePlain>>(op);
      } else {
        SetFast<kCode, OperandsPlain<kCode, VariablePlain, kPlain>>(op);
      }
    });
  } else if constexpr (kPlainLeft) {
    SetFast<kCode, OperandsPlain<kCode, AnyPlain, VariablePlain>>(op);
  } else {
    SetFast<kCode, OperandsPlain<kCode, VariablePlain, AnyPlain>>(op);
  }
}

// Two elements of variables' collections, each read in place: "a[j] > a[j + 1]".
template <int32_t kCode>
void SetTwoElements(LoweredOp& op) {
  constexpr LoweredOp::Plain kByVariable = HeldElementPlain<VariableRecord, true>;
  constexpr LoweredOp::Plain kByPlain = HeldElementPlain<VariableRecord, false>;
  const bool left = op.a->plain == kByVariable;
  if (op.b->plain == kByVariable) {
    return left ? SetFast<kCode, OperandsPlain<kCode, kByVariable, kByVariable>>(op)
                : SetFast<kCode, OperandsPlain<kCode, kByPlain, kByVariable>>(op);
  }
  return left ? SetFast<kCode, OperandsPlain<kCode, kByVariable, kByPlain>>(op)
              : SetFast<kCode, OperandsPlain<kCode, kByPlain, kByPlain>>(op);
}

template <int32_t kCode>
void SetBinary(LoweredOp& op, Operands operands) {
  switch (operands) {
    case Operands::kVariableWithInt:
      op.eval = VariableWithIntValue<kCode>;
      op.test = VariableWithIntTruth<kCode>;
      op.plain = VariableWithIntPlain<kCode>;
      return;
    case Operands::kVariableWithDouble:
      return SetFast<kCode, VariableWithDouble<kCode>>(op);
    case Operands::kPlainWithDouble:
      return SetPlainWithDouble<kCode>(op);
    case Operands::kTwoVariables:
      op.eval = TwoVariablesValue<kCode>;
      op.test = TwoVariablesTruth<kCode>;
      op.plain = TwoVariablesPlain<kCode>;
      return;
    case Operands::kMemberWithVariable:
      return SetFast<kCode, MemberWithVariable<kCode>>(op);
    case Operands::kVariableWithText:
      SetFast<kCode, VariableWithText<kCode>>(op);
      if constexpr (kCode >= OP_LT && kCode <= OP_NE) op.test = VariableWithTextTruth<kCode>;
      return;
    case Operands::kElementWithVariable:
      return SetFast<kCode, ElementWithVariable<kCode, false>>(op);
    case Operands::kVariableElementWithVariable:
      SetFast<kCode, ElementWithVariable<kCode, true>>(op);
      if constexpr (kCode >= OP_LT && kCode <= OP_NE) op.test = ElementWithVariableTruth<kCode>;
      return;
    case Operands::kElementWithText:
      return SetFast<kCode, ElementWithText<kCode, false>>(op);
    case Operands::kVariableElementWithText:
      return SetFast<kCode, ElementWithText<kCode, true>>(op);
    case Operands::kVariableWithPlain:
      return SetOperandsPlain<kCode, false>(op);
    case Operands::kPlainWithVariable:
      return SetOperandsPlain<kCode, true>(op);
    case Operands::kTwoElements:
      if constexpr ((kCode >= OP_LT && kCode <= OP_NE) || kCode == OP_ADD || kCode == OP_SUB) {
        return SetTwoElements<kCode>(op);
      }
      [[fallthrough]];
    case Operands::kPlainWithInt:
    case Operands::kAny:
      op.eval = BinaryValue<kCode>;
      op.test = BinaryTruth<kCode>;
      // Plain operands make a plain operator.
      if ((!op.a || op.a->plain) && op.b->plain) op.plain = BinaryPlain<kCode>;
      return;
  }
}

// "text" + a + b ...: each operand's text form is taken right after it runs, as each "+"
// takes it, and the texts are joined at the end. An object operand goes right after its
// text form is taken, as it goes after its "+"; strings are held until their texts are
// copied (their going runs nothing).
class TextParts {
 public:
  TextParts(const LoweredOp& op, CScriptContext& context) : head_(StringView(op.c->string)), total_(head_.size()) {
    count_ = op.count;
    for (int32_t i = 0; i < op.count; ++i) {
      const LoweredOp& operand = *op.list[i];
      _vm_data plain;
      if (operand.plain && operand.plain(operand, context, plain)) [[likely]] {
        texts_[i] = NumberText(plain, i);
      } else if (operand.eval == TextValue) {
        // The module holds its text constants for as long as the run.
        texts_[i] = StringView(operand.string);
      } else {
        NodeValue value = operand.eval(operand, context);
        if (value.type == VT_STRING) {
          texts_[i] = TextOf(value.s);
          if (value.s) held_.strings[held_.count++] = value.Detach().s;
        } else if (value.type == VT_OBJECT) {
          texts_[i] = ValueTextView(value, rooms_[i], objectTexts_.emplace_back());
        } else {
          texts_[i] = NumberText(value, i);
        }
      }
      total_ += texts_[i].size();
    }
  }
  TextParts(const TextParts&) = delete;
  TextParts& operator=(const TextParts&) = delete;

  size_t Size() const { return total_; }
  // Writes the Size() bytes of the joined text.
  void CopyTo(char* out) const {
    CopyBytes(out, head_.data(), head_.size());
    out += head_.size();
    for (int32_t i = 0; i < count_; ++i) {
      CopyBytes(out, texts_[i].data(), texts_[i].size());
      out += texts_[i].size();
    }
  }
  NodeValue Joined() const {
    return ::TextValue(sstring::Written(total_, [&](char* out) { CopyTo(out); }));
  }

 private:
  // The text of a value that is neither a string nor an object, kept in operand i's room.
  std::string_view NumberText(const _vm_data& value, int32_t i) {
    if (value.type != VT_INT) return NumberTextView(value, rooms_[i]);
    // The common part of a key or a label, written without the general conversion.
    char* end = rooms_[i] + sizeof rooms_[i];
    const char* begin = WriteDecimal(end, MagnitudeOf(value.i), value.i < 0);
    return std::string_view(begin, static_cast<size_t>(end - begin));
  }

  // A member of its own, so that a throw while the parts run gives the strings back.
  struct Held {
    IScriptString* strings[kTextChainOperands];
    int32_t count = 0;
    ~Held() {
      while (count > 0) strings[--count]->Release();
    }
  } held_;
  NumberRoom rooms_[kTextChainOperands];
  std::string_view texts_[kTextChainOperands];
  std::vector<sstring> objectTexts_;  // made by the objects' classes
  std::string_view head_;
  size_t total_;
  int32_t count_ = 0;
};

NodeValue TextJoinValue(const LoweredOp& op, CScriptContext& context) { return TextParts(op, context).Joined(); }

bool IsVariable(const LoweredOp* op) { return op && op->eval == VariableValue; }

bool IsIntConstant(const LoweredOp* op) { return op && op->eval == ConstantValue && op->constant.type == VT_INT; }

bool IsDoubleConstant(const LoweredOp* op) {
  return op && op->eval == ConstantValue && op->constant.type == VT_DOUBLE;
}

bool IsText(const LoweredOp* op) { return op && op->eval == TextValue; }

// An element of a variable's collection at a plain index, read in place.
bool IsHeldElement(const LoweredOp& op) {
  return op.plain == HeldElementPlain<VariableRecord, true> || op.plain == HeldElementPlain<VariableRecord, false>;
}

// "!" and "~" have their one operand on the right; an int or a bool is worked out here,
// anything else by the general rules when it is plain.
bool UnaryPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data right;
  if (!op.b->plain(*op.b, context, right)) return false;
  int32_t b;
  if (right.type == VT_INT) [[likely]] {
    b = right.i;
  } else if (right.type == VT_BOOL) {
    b = VmBoolOf(right) ? 1 : 0;
  } else {
    NodeValue value = EvaluateAnyOperator(VmNull(), right, op.code);
    if (HoldsReference(value)) return false;
    out = value;
    return true;
  }
  out = VmInt(op.code == OP_NOT ? (b == 0 ? 1 : 0) : ~b);
  return true;
}

NodeValue UnaryValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (UnaryPlain(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryOfValues<kAnyCode>(op, context);
}

bool UnaryTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (UnaryPlain(op, context, out)) [[likely]] return IsTrue(out);
  return IsTrue(BinaryOfValues<kAnyCode>(op, context));
}

// "&&" and "||": their values are plain when both operands' are; as conditions, the
// truth of the operand that decides (LogicalTruth).
template <bool kAnd>
bool LogicalPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left;
  if (!op.a->plain(*op.a, context, left)) return false;
  if (IsTrue(left) != kAnd) {
    out = VmBool(!kAnd);
    return true;
  }
  return op.b->plain(*op.b, context, out);
}

NodeValue AndValue(const LoweredOp& op, CScriptContext& context) {
  if (!IsTrue(Value(op.a, context))) return NodeValue(VmBool(false));
  return Value(op.b, context);
}

NodeValue OrValue(const LoweredOp& op, CScriptContext& context) {
  if (IsTrue(Value(op.a, context))) return NodeValue(VmBool(true));
  return Value(op.b, context);
}

NodeValue QuestionValue(const LoweredOp& op, CScriptContext& context) {
  if (op.a->test(*op.a, context)) return Value(op.b, context);
  return Value(op.c, context);
}

// Plain when the condition and the branch it picks are: the condition then has no
// effect, so a branch that declines leaves nothing done.
bool QuestionPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data condition;
  if (!op.a->plain(*op.a, context, condition)) return false;
  const LoweredOp* branch = IsTrue(condition) ? op.b : op.c;
  if (!branch) {
    out = VmNull();
    return true;
  }
  return branch->plain && branch->plain(*branch, context, out);
}

NodeValue CastOf(const LoweredOp& op, CScriptContext& context) { return CastValue(Value(op.a, context), op.code); }

// ---- assignment

// A made value goes into a slot that holds no reference with the reference it carries:
// nothing to count or give back.
VY_ALWAYS_INLINE inline void StoreMade(VariableStack& variables, int32_t slot, NodeValue& value) {
  if (!HoldsReference(variables.ValueAt(slot))) [[likely]] return variables.Adopt(slot, value.Detach());
  variables.Replace(slot, value.Detach());
}

void Store(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  // The innermost variable of the name is the first frame's that has it.
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) StoreMade(context.Variables(), slot, value);
}

// A value made without effects comes as a plain record: no count to take or give back.
// kPlain: the value's plain face when the lowering knows it (WithInlinePlain), else AnyPlain.
template <LoweredOp::Plain kPlain = AnyPlain>
void StorePlain(const LoweredOp& op, CScriptContext& context) {
  _vm_data value;
  if (!PlainOf<kPlain>(*op.a, context, value)) [[unlikely]] return Store(op, context);
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] context.Variables().Store(slot, value);
}

bool IsVariable(const LoweredOp* op);

// "x = y": y's record is read in place and stored with the count its copy takes, so a
// string or an object passes from variable to variable without a value made between.
void StoreVariable(const LoweredOp& op, CScriptContext& context) {
  const int32_t from = SlotOf(op.a->slot, context);
  const int32_t to = SlotOf(op.slot, context);
  if ((from | to) < 0) [[unlikely]] return Store(op, context);
  VariableStack& variables = context.Variables();
  variables.Store(to, variables.ValueAt(from));
}

// "x = a[i]", the element of a variable's collection at a plain index: found once, in
// place, and stored with the count its copy takes. Finding it and the variable runs no
// script code; the old value goes after the new one is in, as every store lets it go.
// kIndex: the plain face of an index that is no variable, when the lowering knows it.
template <bool kVariableIndex, LoweredOp::Plain kIndex = AnyPlain>
void StoreHeldElement(const LoweredOp& op, CScriptContext& context) {
  const _vm_data* element = ElementRecord<VariableRecord, kVariableIndex, kIndex>(*op.a, context);
  if (!element) [[unlikely]] return Store(op, context);
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] context.Variables().Store(slot, *element);
}

// The right operand of "s = s + x" read without any effect: a text constant (the module
// holds it), a variable, a plain value; false when it is none of these.
bool ReadWithoutEffect(const LoweredOp& right, CScriptContext& context, _vm_data& out) {
  if (right.string) {
    out = VmString(right.string);
    return true;
  }
  if (IsVariable(&right)) {
    const int32_t slot = SlotOf(right.slot, context);
    if (slot < 0) return false;
    out = context.Variables().ValueAt(slot);
    return true;
  }
  return right.plain && right.plain(right, context, out);
}

// "s = s + x" on a string variable, x read without effect and not an object (whose text
// form may run code): x's text goes onto the end of the variable's own string when the
// variable holds its only reference and the room takes it; else the variable gets a new
// string with room to grow, so that a text built by appending costs time linear in its
// length. False, with nothing done, in any other case.
[[gnu::noinline]] bool AppendText(const LoweredOp& op, CScriptContext& context, int32_t slot) {
  const LoweredOp& value = *op.a;
  VariableStack& variables = context.Variables();
  const _vm_data current = variables.ValueAt(slot);
  if (value.code != OP_ADD || current.type != VT_STRING || !current.s) return false;
  _vm_data operand;
  if (!ReadWithoutEffect(*value.b, context, operand) || operand.type == VT_OBJECT) return false;
  NumberRoom room;
  const std::string_view text = operand.type == VT_STRING ? StringView(operand.s) : NumberTextView(operand, room);
  IScriptStringImpl* own = OwnString(current.s);
  if (own && own->AppendUnshared(text)) return true;
  variables.Replace(slot, ::TextValue(sstring::Appended(StringView(current.s), text)).Detach());
  return true;
}

// "x = x <op> y": the variable is found first; without it, the value is made and
// dropped. Its int (or double) is worked out and stored in place.
// Every update the number cases below do not take.
template <int32_t kCode>
[[gnu::noinline]] void UpdateAnyway(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] {
    op.a->eval(*op.a, context);
    return;
  }
  const LoweredOp& value = *op.a;
  const LoweredOp& right = *value.b;
  VariableStack& variables = context.Variables();
  if constexpr (kCode == OP_ADD || kCode == kAnyCode) {
    // Only a string variable appends; a number one goes on without the call.
    if (variables.ValueAt(slot).type == VT_STRING && AppendText(op, context, slot)) return;
  }
  if (right.plain && !HoldsReference(variables.ValueAt(slot))) {
    const _vm_data current = variables.ValueAt(slot);
    _vm_data operand;
    if (right.plain(right, context, operand)) {
      variables.Store(slot, Apply(current, operand, CodeOf<kCode>(value)));
      return;
    }
  }
  // The right operand's frames are gone again by the store, so the variable is still at slot.
  if (!HoldsReference(variables.ValueAt(slot))) [[likely]] {
    // The old record holds no reference: it is kept without a count while the operand runs.
    const _vm_data left = variables.ValueAt(slot);
    NodeValue operand = right.eval(right, context);
    _vm_data out;
    if (left.type == VT_INT && operand.type == VT_INT && ComputeInt(left.i, operand.i, CodeOf<kCode>(value), out))
        [[likely]] {
      return variables.Store(slot, out);
    }
    return variables.Store(slot, Apply(left, operand, CodeOf<kCode>(value)));
  }
  NodeValue left = variables.ValueAt(slot);
  NodeValue operand = right.eval(right, context);
  variables.Store(slot, Apply(left, operand, CodeOf<kCode>(value)));
}

// Marks a double constant operand (copied to op.constant) for Update.
bool DoubleConstantPlain(const LoweredOp& op, CScriptContext&, _vm_data& out) {
  out = VmDouble(op.constant.d);
  return true;
}


// ---- ints

// Int faces (LoweredOp::integer) of operators whose operands have them: a tree of int
// operators on int variables and constants works out in registers, each operator one
// call without any record made, and any value of another kind gives the whole tree
// back to the general faces, which start over (reading has no effect).
constexpr int64_t kNotInt = LoweredOp::kNotInt;

// An int operand as the lowering knows it: kLeaf is an int operator on a variable and
// a variable or an int constant, read through its own face as kAny is.
enum class IntKind { kVariable, kConstant, kLeaf, kAny };

int64_t VariableInt(const LoweredOp& op, CScriptContext& context);

template <IntKind kKind>
VY_ALWAYS_INLINE inline int64_t IntOf(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kKind == IntKind::kConstant) {
    return op.constant.i;
  } else if constexpr (kKind == IntKind::kVariable) {
    const int32_t slot = SlotOf(op.slot, context);
    if (slot < 0) [[unlikely]] return kNotInt;
    const _vm_data& value = context.Variables().ValueAt(slot);
    return value.type == VT_INT ? value.i : kNotInt;
  } else {
    // A leaf's own face has its operator and its operands' kinds built in: one call
    // costs less than telling them apart here.
    return op.integer(op, context);
  }
}

int64_t VariableInt(const LoweredOp& op, CScriptContext& context) { return IntOf<IntKind::kVariable>(op, context); }

int64_t ConstantInt(const LoweredOp& op, CScriptContext&) { return op.constant.i; }

template <int32_t kCode, IntKind kLeft, IntKind kRight>
int64_t IntOperator(const LoweredOp& op, CScriptContext& context) {
  const int64_t left = IntOf<kLeft>(*op.a, context);
  if (left == kNotInt) [[unlikely]] return kNotInt;
  const int64_t right = IntOf<kRight>(*op.b, context);
  if (right == kNotInt) [[unlikely]] return kNotInt;
  _vm_data out;
  if (!ComputeInt(static_cast<int32_t>(left), static_cast<int32_t>(right), kCode, out)) [[unlikely]] return kNotInt;
  return out.i;
}

// A comparison of an arithmetic operator kInner on a variable and a kInnerRight operand
// with a kRight operand, as "d * d <= n" and "n % d == 0" are: nothing read at run time
// tells what to work out.
template <int32_t kCode, int32_t kInner, IntKind kInnerRight, IntKind kRight>
VY_ALWAYS_INLINE inline int64_t IntComparison(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp& inner = *op.a;
  const int64_t a = IntOf<IntKind::kVariable>(*inner.a, context);
  if (a == kNotInt) [[unlikely]] return kNotInt;
  const int64_t b = IntOf<kInnerRight>(*inner.b, context);
  if (b == kNotInt) [[unlikely]] return kNotInt;
  _vm_data out;
  if (!ComputeInt(static_cast<int32_t>(a), static_cast<int32_t>(b), kInner, out)) [[unlikely]] return kNotInt;
  const int64_t right = IntOf<kRight>(*op.b, context);
  if (right == kNotInt) [[unlikely]] return kNotInt;
  return CompareNumbers(out.i, static_cast<int32_t>(right), kCode);
}

// "!" and "~" on an int.
template <int32_t kCode, IntKind kOperand>
int64_t UnaryInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t operand = IntOf<kOperand>(*op.b, context);
  if (operand == kNotInt) [[unlikely]] return kNotInt;
  if constexpr (kCode == OP_NOT) return operand == 0 ? 1 : 0;
  return ~static_cast<int32_t>(operand);
}

// "c ? x : y" with an int condition and branches that give ints.
int64_t QuestionInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t condition = op.a->integer(*op.a, context);
  if (condition == kNotInt) [[unlikely]] return kNotInt;
  const LoweredOp& branch = condition != 0 ? *op.b : *op.c;
  return branch.integer(branch, context);
}

bool IsIntOperatorCode(int32_t code) {
  return WithIntOperator(code, []<int32_t>() {});
}

IntKind IntKindOf(const LoweredOp& op) {
  if (IsVariable(&op)) return IntKind::kVariable;
  if (IsIntConstant(&op)) return IntKind::kConstant;
  const bool leaf = op.a && IsVariable(op.a) && (IsVariable(op.b) || IsIntConstant(op.b)) && op.node &&
                    (op.node->GetMetaType() == MT_EXPR_COMPUTE || op.node->GetMetaType() == MT_EXPR_COMPARE) &&
                    IsIntOperatorCode(op.code);
  return leaf ? IntKind::kLeaf : IntKind::kAny;
}

// The int of an operation with an int face, unless it gave none before here (notInt).
VY_ALWAYS_INLINE inline int64_t TriedInt(const LoweredOp& op, CScriptContext& context) {
  if (op.notInt.load(std::memory_order_relaxed)) [[unlikely]] return kNotInt;
  const int64_t value = op.integer(op, context);
  if (value == kNotInt) [[unlikely]] op.notInt.store(true, std::memory_order_relaxed);
  return value;
}

// An operand read as a plain record through its int face when it gives one, else
// through its plain face.
bool IntPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int64_t value = TriedInt(op, context);
  if (value != kNotInt) [[likely]] {
    out = VmInt(static_cast<int32_t>(value));
    return true;
  }
  return op.plain(op, context, out);
}

// A condition's truth through its int face when it gives one, else through its test.
bool IntTest(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(op, context);
  if (value != kNotInt) [[likely]] return value != 0;
  return op.test(op, context);
}

// An operator with an int face, not itself a variable or a constant (whose own faces
// read as fast).
bool HasIntTree(const LoweredOp* op) { return op && op->integer && op->plain && !IsVariable(op) && !IsIntConstant(op); }

bool IsArithmetic(int32_t code) {
  return code == OP_ADD || code == OP_SUB || code == OP_MUL || code == OP_DIV || code == OP_MOD;
}

bool IsIntComparison(const LoweredOp* op);

// The calls its int faces make: one per operator, but for the arithmetic operator a
// comparison works out in line.
int32_t IntCalls(const LoweredOp* op) {
  if (!HasIntTree(op)) return 0;
  if (IsIntComparison(op)) return 1;
  int32_t calls = 1;
  for (const LoweredOp* operand : {op->a, op->b, op->c}) calls += IntCalls(operand);
  return calls;
}

// True when an int tree is read faster through its int faces: a tree of more operators
// than one passes ints between them without a record, each face with its operator built
// in. A lone operator on variables and constants is read as fast by the general faces
// the statements run in line, but for a comparison that works out its inner operator.
bool PrefersInt(const LoweredOp* op) {
  if (!HasIntTree(op)) return false;
  return IntCalls(op) > 1 || IsIntComparison(op);
}

// "x = <int operators>": the int goes over the variable's record; any other value
// takes the plain store.
void StoreInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(*op.a, context);
  if (value == kNotInt) [[unlikely]] return StorePlain(op, context);
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] context.Variables().Store(slot, VmInt(static_cast<int32_t>(value)));
}

// Calls visit.operator()<kCode>() with code as a constant when it is one of kCodes.
template <int32_t... kCodes, class Visit>
void WithCode(int32_t code, std::integer_sequence<int32_t, kCodes...>, Visit&& visit) {
  [[maybe_unused]] const bool found = ((code == kCodes && (visit.template operator()<kCodes>(), true)) || ...);
}

// Calls visit.operator()<kKind>() with kind as a constant.
template <class Visit>
void WithIntKind(IntKind kind, Visit&& visit) {
  switch (kind) {
    case IntKind::kVariable: return visit.template operator()<IntKind::kVariable>();
    case IntKind::kConstant: return visit.template operator()<IntKind::kConstant>();
    case IntKind::kLeaf: return visit.template operator()<IntKind::kLeaf>();
    case IntKind::kAny: return visit.template operator()<IntKind::kAny>();
  }
}

// The int face of an operator whose operands all have one. A constant on the left is
// read through its face: folding leaves few.
void SetInt(LoweredOp& op) {
  if (!op.plain || !op.b || !op.b->integer || (op.a && !op.a->integer)) return;
  const IntKind right = IntKindOf(*op.b);
  if (!op.a) {
    if (op.code != OP_NOT && op.code != OP_BITNOT) return;
    WithIntKind(right, [&]<IntKind kRight>() {
      op.integer = op.code == OP_NOT ? UnaryInt<OP_NOT, kRight> : UnaryInt<OP_BITNOT, kRight>;
    });
    return;
  }
  IntKind left = IntKindOf(*op.a);
  // A leaf is read through its own face, as any other operator is.
  const auto through = [](IntKind kind) { return kind == IntKind::kLeaf ? IntKind::kAny : kind; };
  const IntKind leftRead = left == IntKind::kConstant ? IntKind::kAny : through(left);
  WithIntOperator(op.code, [&]<int32_t kCode>() {
    WithIntKind(leftRead, [&]<IntKind kLeft>() {
      if constexpr (kLeft != IntKind::kConstant && kLeft != IntKind::kLeaf) {
        WithIntKind(through(right), [&]<IntKind kRight>() {
          if constexpr (kRight != IntKind::kLeaf) op.integer = IntOperator<kCode, kLeft, kRight>;
        });
      }
    });
  });
  const bool comparison = op.code >= OP_LT && op.code <= OP_NE;
  const bool ends = right == IntKind::kVariable || right == IntKind::kConstant;
  if (!comparison || left != IntKind::kLeaf || !IsArithmetic(op.a->code) || !ends) return;
  const IntKind innerRight = IntKindOf(*op.a->b);
  using Comparisons = std::integer_sequence<int32_t, OP_LT, OP_LE, OP_GT, OP_GE, OP_EQ, OP_NE>;
  WithCode(op.code, Comparisons(), [&]<int32_t kCode>() {
    WithCode(op.a->code, std::integer_sequence<int32_t, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD>(),
             [&]<int32_t kInner>() {
      const auto pick = [&]<IntKind kInnerRight, IntKind kRight>() {
        op.integer = IntComparison<kCode, kInner, kInnerRight, kRight>;
      };
      const bool variable = innerRight == IntKind::kVariable;
      if (right == IntKind::kVariable) {
        variable ? pick.template operator()<IntKind::kVariable, IntKind::kVariable>()
                 : pick.template operator()<IntKind::kConstant, IntKind::kVariable>();
      } else {
        variable ? pick.template operator()<IntKind::kVariable, IntKind::kConstant>()
                 : pick.template operator()<IntKind::kConstant, IntKind::kConstant>();
      }
    });
  });
}

// True when the int face is an IntComparison.
bool IsIntComparison(const LoweredOp* op) {
  const bool comparison = op->code >= OP_LT && op->code <= OP_NE;
  return comparison && op->a && IntKindOf(*op->a) == IntKind::kLeaf && IsArithmetic(op->a->code) &&
         (IsVariable(op->b) || IsIntConstant(op->b));
}

// IntTest with the int face kInt known to the lowering, worked out inside the statement
// that tests it.
template <LoweredOp::Int kInt>
VY_ALWAYS_INLINE inline bool IntTestOf(const LoweredOp& op, CScriptContext& context) {
  if (!op.notInt.load(std::memory_order_relaxed)) [[likely]] {
    const int64_t value = kInt(op, context);
    if (value != kNotInt) [[likely]] return value != 0;
    op.notInt.store(true, std::memory_order_relaxed);
  }
  return op.test(op, context);
}

// Calls visit.operator()<kTest>() with IntTestOf the condition's int face when the
// condition is a comparison read through it (PrefersInt): an IntComparison whose inner
// operator is a sum, difference, product or remainder, as "n % d == 0" and "d * d <= n"
// are, or a comparison of an int operator with a variable, a constant or another int
// operator, as "(i + j) % 4 == 0" is; false otherwise.
// Calls visit.operator()<kKnown>() with the first of kKnown that face is; false when
// it is none of them.
template <auto... kKnown, class Face, class Visit>
bool VisitKnown(Face face, Visit& visit) {
  return ((face == kKnown && (visit.template operator()<kKnown>(), true)) || ...);
}

template <class Visit>
bool WithIntComparisonTest(const LoweredOp* condition, Visit&& visit) {
  if (!condition || !PrefersInt(condition) || condition->code < OP_LT || condition->code > OP_NE) return false;
  constexpr IntKind kVariable = IntKind::kVariable;
  constexpr IntKind kConstant = IntKind::kConstant;
  constexpr IntKind kAny = IntKind::kAny;
  const auto test = [&]<LoweredOp::Int kInt>() { visit.template operator()<IntTestOf<kInt>>(); };
  bool found = false;
  using Comparisons = std::integer_sequence<int32_t, OP_LT, OP_LE, OP_GT, OP_GE, OP_EQ, OP_NE>;
  WithCode(condition->code, Comparisons(), [&]<int32_t kCode>() {
    found = VisitKnown<&IntOperator<kCode, kAny, kVariable>, &IntOperator<kCode, kAny, kConstant>,
                       &IntOperator<kCode, kAny, kAny>, &IntOperator<kCode, kVariable, kAny>>(condition->integer, test);
    if (found || !IsIntComparison(condition)) return;
    WithCode(condition->a->code, std::integer_sequence<int32_t, OP_ADD, OP_SUB, OP_MUL, OP_MOD>(),
             [&]<int32_t kInner>() {
      found = VisitKnown<&IntComparison<kCode, kInner, kVariable, kVariable>,
                         &IntComparison<kCode, kInner, kConstant, kVariable>,
                         &IntComparison<kCode, kInner, kVariable, kConstant>,
                         &IntComparison<kCode, kInner, kConstant, kConstant>>(condition->integer, test);
    });
  });
  return found;
}

// The plain faces of the operators on a variable and an int constant or on two variables.
template <int32_t... kCodes, class Visit>
bool VisitPlainOperators(LoweredOp::Plain face, Visit& visit, std::integer_sequence<int32_t, kCodes...>) {
  return VisitKnown<&VariableWithIntPlain<kCodes>..., &TwoVariablesPlain<kCodes>...>(face, visit);
}

// Calls visit.operator()<kPlain>() with the plain face of operand as a constant: an
// arithmetic operator on a variable and an int constant or on two variables, a
// variable, an element of a variable's collection (unless kElements is false, for users
// with a better path of their own), an int operator tree, or AnyPlain.
template <bool kElements, class Visit>
void WithInlinePlain(const LoweredOp& operand, Visit&& visit) {
  using Arithmetic = std::integer_sequence<int32_t, OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_MOD>;
  if constexpr (kElements) {
    if (VisitKnown<&HeldElementPlain<VariableRecord, true>, &HeldElementPlain<VariableRecord, false>>(operand.plain,
                                                                                                      visit)) {
      return;
    }
  }
  if (VisitKnown<&VariablePlain>(operand.plain, visit)) return;
  if (VisitPlainOperators(operand.plain, visit, Arithmetic())) return;
  if (PrefersInt(&operand)) return visit.template operator()<IntPlain>();
  visit.template operator()<AnyPlain>();
}

// A plain operation with an int constant (op.constant), as "(i + j) % 4" and "i % 3 == 0"
// are: a comparison runs the left operand's plain face kLeft inline when the lowering
// knows it.
template <int32_t kCode, LoweredOp::Plain kLeft>
VY_ALWAYS_INLINE inline bool PlainWithInt(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left;
  if (!PlainOf<kLeft>(*op.a, context, left)) [[unlikely]] return false;
  if (left.type == VT_INT) [[likely]] return ComputeInt(left.i, op.constant.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out);
}

template <int32_t kCode, LoweredOp::Plain kLeft>
bool PlainWithIntPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return PlainWithInt<kCode, kLeft>(op, context, out) || BinaryPlain<kCode>(op, context, out);
}

// A comparison reads its left operand inline when the lowering knows its face, and so do
// the operators most often applied to a sum or product, as in "(i + j) % 4".
template <int32_t kCode>
void SetPlainWithInt(LoweredOp& op) {
  if constexpr ((kCode >= OP_LT && kCode <= OP_NE) || kCode == OP_MOD || kCode == OP_ADD || kCode == OP_SUB ||
                kCode == OP_MUL) {
    WithInlinePlain(*op.a, [&]<LoweredOp::Plain kLeft>() { SetFast<kCode, PlainWithIntPlain<kCode, kLeft>>(op); });
  } else {
    SetFast<kCode, PlainWithIntPlain<kCode, AnyPlain>>(op);
  }
}

// A number variable and a plain number operand: worked out and stored over the old
// record, which holds no reference. The operand is an int constant (kOperand is
// ConstantPlain; the constant copied to op.constant) or any plain operation. Finding
// the variable and reading the operand have no effect, so any other case starts over.
template <int32_t kCode, LoweredOp::Plain kOperand>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline void Update(const LoweredOp& op, CScriptContext& context) {
  _vm_data operand;
  if constexpr (kOperand == ConstantPlain) {
    operand = VmInt(op.constant.i);
  } else if constexpr (kOperand == DoubleConstantPlain) {
    operand = VmDouble(op.constant.d);
  } else {
    const LoweredOp& right = *op.a->b;
    if (!PlainOf<kOperand>(right, context, operand)) [[unlikely]] return UpdateAnyway<kCode>(op, context);
  }
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] {
    _vm_data* current = context.Variables().PlainAt(slot);
    if (current->type == VT_INT && operand.type == VT_INT) [[likely]] {
      if (ComputeInt(current->i, operand.i, CodeOf<kCode>(*op.a), *current)) [[likely]] return;
    } else if (ComputeDoubles(*current, operand, CodeOf<kCode>(*op.a), *current)) {
      return;
    }
  }
  UpdateAnyway<kCode>(op, context);
}

// Sums, differences and products of a variable take their operand inline; the rest
// (and every operator to come) through it.
template <int32_t kCode>
void SetUpdate(LoweredOp& op) {
  const LoweredOp& right = *op.a->b;
  if (IsIntConstant(&right)) {
    op.constant = right.constant;
    op.run = Update<kCode, ConstantPlain>;
  } else if (IsDoubleConstant(&right)) {
    op.constant = right.constant;
    op.run = Update<kCode, DoubleConstantPlain>;
  } else if (!right.plain) {
    op.run = UpdateAnyway<kCode>;
  } else if constexpr (kCode == OP_ADD || kCode == OP_SUB || kCode == OP_MUL) {
    WithInlinePlain(right, [&]<LoweredOp::Plain kPlain>() { op.run = Update<kCode, kPlain>; });
  } else {
    op.run = Update<kCode, AnyPlain>;
  }
}

// ---- calls

void Arguments(const LoweredOp& op, CScriptContext& context, ArgumentArray& values) {
  for (int32_t i = 0; i < op.count; ++i) {
    const LoweredOp& argument = *op.list[i];
    // A plain record holds no reference: nothing to count or release.
    _vm_data record;
    if (argument.plain && argument.plain(argument, context, record)) [[likely]] {
      values.Borrow(record);
      continue;
    }
    // The module holds its text constants for as long as the run.
    if (argument.string) {
      values.Borrow(VmString(argument.string));
      continue;
    }
    values.Adopt(argument.eval(argument, context));
  }
}

// A few arguments in fixed room: plain records, and a bit for each that holds a
// reference of its own, released when the call is over (the last one first).
template <int32_t kCount>
class FixedArguments {
 public:
  static constexpr int32_t kSlots = kCount;

  FixedArguments() = default;
  FixedArguments(const FixedArguments&) = delete;
  FixedArguments& operator=(const FixedArguments&) = delete;
  ~FixedArguments() {
    if (held_) [[unlikely]] Release();
  }

  // kKnown, when known, is op.count.
  template <int32_t kKnown = -1>
  VY_ALWAYS_INLINE void Evaluate(const LoweredOp& op, CScriptContext& context) {
    const int32_t count = kKnown >= 0 ? kKnown : op.count;
    for (int32_t i = 0; i < count; ++i) {
      const LoweredOp& argument = *op.list[i];
      if (argument.plain && argument.plain(argument, context, values_[i])) [[likely]] continue;
      // The module holds its text constants for as long as the run.
      if (argument.string) {
        values_[i] = VmString(argument.string);
        borrowed_ = true;
        continue;
      }
      // A variable's plain face declines only a value that holds a reference, and leaves
      // its record: the call takes a reference of its own without reading it again.
      if (argument.plain == VariablePlain && HoldsReference(values_[i])) {
        HoldValue(values_[i]);
        held_ |= 1u << i;
        continue;
      }
      values_[i] = argument.eval(argument, context).Detach();
      if (HoldsReference(values_[i])) held_ |= 1u << i;
    }
  }
  // False when no argument holds a reference.
  bool MayHold() const { return held_ || borrowed_; }
  const _vm_data* Data() const { return values_; }
  // Null when there are no arguments, as callees expect.
  int32_t Count(const LoweredOp& op) const { return op.count; }
  _vm_data* Data(const LoweredOp& op) { return op.count ? values_ : nullptr; }

 private:
  [[gnu::noinline]] void Release() {
    while (held_) {
      const int32_t i = 31 - __builtin_clz(held_);
      held_ &= ~(1u << i);
      DropValue(values_[i]);
    }
  }

  uint32_t held_ = 0;
  bool borrowed_ = false;
  _vm_data values_[kSlots];
};

using FewArguments = FixedArguments<4>;
// Library methods take their arguments as one span, however many the call has.
using LibraryArguments = FixedArguments<8>;

// A call's arguments evaluated straight into new slots at the end of the variable
// stack, where they become the callee's parameters once its frame is pushed over them
// (CMetaFunction::EnterLowered). The slots bear no name until then, so that nothing
// finds them while the later arguments run. A value that holds a reference of its own
// is held by the call as well until the call is over, as every call's arguments are.
// kSlots bounds the count of arguments: calls of up to four take the room of four.
template <int32_t kSlots>
class StackArguments {
 public:
  explicit StackArguments(CScriptContext& context)
      : variables_(context.Variables()), first_(variables_.GetCount()) {}
  StackArguments(const StackArguments&) = delete;
  StackArguments& operator=(const StackArguments&) = delete;
  ~StackArguments() {
    if (held_) [[unlikely]] Release();
  }
  // From the handler of a throw: the arguments are still there when an argument or the
  // call's entry threw before the frame took them. Apart from the destructor, so that a
  // call that returns does not look.
  [[gnu::cold, gnu::noinline]] void Abandon() {
    if (variables_.GetCount() > first_) variables_.DropFrom(first_);
  }

  // kCount, when known, is op.count. kFirst and kSecond, when not null, are the first
  // and the second argument's plain faces, read inline (WithArgumentFace). kSkip: the
  // entries of op.list before the arguments (counted in kCount, when known, apart from them).
  template <int32_t kCount = -1, LoweredOp::Plain kFirst = nullptr, LoweredOp::Plain kSecond = nullptr,
            int32_t kSkip = 0>
  VY_ALWAYS_INLINE void Evaluate(const LoweredOp& op, CScriptContext& context) {
    const int32_t count = kCount >= 0 ? kCount : op.count - kSkip;
    variables_.Reserve(count);
    // A count known when lowered leaves no loop.
#pragma GCC unroll 8
    for (int32_t i = 0; i < count; ++i) {
      const LoweredOp& argument = *op.list[i + kSkip];
      _vm_data* slot = variables_.PushUnnamedInRoom();
      // A plain face can still throw (an operator's error): the slot must not hold a
      // stray record then.
      slot->type = VT_NONE;
      if constexpr (kFirst != nullptr) {
        if (i == 0) {
          if (PlainOf<kFirst>(argument, context, *slot)) [[likely]] continue;
          Place(argument, context, i);
          continue;
        }
      }
      if constexpr (kSecond != nullptr) {
        if (i == 1) {
          if (PlainOf<kSecond>(argument, context, *slot)) [[likely]] continue;
          Place(argument, context, i);
          continue;
        }
      }
      if (argument.plain) [[likely]] {
        if (argument.plain(argument, context, *slot)) [[likely]] continue;
      } else if (!argument.string) {
        // A call or another value that can only be made: into the slot once made, since
        // the stack may move while it is.
        NodeValue value = argument.eval(argument, context);
        if (HoldsReference(value)) [[unlikely]] {
          Keep(value.Detach(), i);
          continue;
        }
        *variables_.PlainAt(first_ + i) = value.Detach();
        continue;
      }
      Place(argument, context, i);
    }
  }
  int32_t First() const { return first_; }

 private:
  // The slot takes over the reference owned, and the call holds one of its own.
  [[gnu::noinline]] void Keep(const _vm_data& owned, int32_t i) {
    kept_[i] = owned;
    HoldValue(owned);
    held_ |= 1u << i;
    variables_.Adopt(first_ + i, owned);
  }
  [[gnu::noinline]] void Place(const LoweredOp& argument, CScriptContext& context, int32_t i) {
    const int32_t at = first_ + i;
    // A plain face that declined may have left a record it does not own.
    *variables_.PlainAt(at) = MakeVm(VT_NONE);
    if (argument.string) {
      // The module holds its text constants for as long as the run.
      const _vm_data text = VmString(argument.string);
      HoldValue(text);
      variables_.Adopt(at, text);
      return;
    }
    NodeValue value = argument.eval(argument, context);
    if (HoldsReference(value)) return Keep(value.Detach(), i);
    variables_.Adopt(at, value.Detach());
  }
  [[gnu::noinline]] void Release() {
    for (int32_t i = kSlots - 1; i >= 0; --i) {
      if (held_ & (1u << i)) DropValue(kept_[i]);
    }
  }

  VariableStack& variables_;
  const int32_t first_;
  uint32_t held_ = 0;
  _vm_data kept_[kSlots];
};

// Calls of up to this many arguments enter their callee from the variable stack;
// calls of up to kFewStackArguments are counted when lowered (kCount), and calls of
// module functions of up to kMaxStackArguments parameters.
constexpr int32_t kFewStackArguments = 4;
constexpr int32_t kMaxStackArguments = 8;
template <int32_t kCount>
using StackArgumentsFor =
    StackArguments<kCount >= 0 && kCount <= kFewStackArguments ? kFewStackArguments : kMaxStackArguments>;

// The callee's parameters are all there and distinct, one per argument.
bool EntersWith(const CMetaFunction& callee, const LoweredOp& op) {
  const LoweredFunction* lowered = callee.GetLowered();
  return lowered && lowered->pushes && lowered->count == op.count && op.count <= kMaxStackArguments;
}

// A call of a module function whose kCount parameters its arguments fill one to one.
// kPasses: a throw leaving the callee comes back pending (PassThrows). kFirst and
// kSecond as for StackArguments::Evaluate.
template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr,
          LoweredOp::Plain kSecond = nullptr>
NodeValue EnterModuleFunction(const LoweredOp& op, CScriptContext& context) {
  StackArgumentsFor<kCount> arguments(context);
  try {
    arguments.template Evaluate<kCount, kFirst, kSecond>(op, context);
    return op.callee->EnterLowered<kCount, kPasses>(context, nullptr, nullptr, nullptr, arguments.First());
  } catch (...) {
    arguments.Abandon();
    throw;
  }
}

// The callee's parameters are distinct and have constant defaults; the call passes
// fewer arguments than there are parameters.
bool EntersWithDefaults(const CMetaFunction& callee, const LoweredOp& op) {
  const LoweredFunction* lowered = callee.GetLowered();
  return lowered && lowered->pushes && !lowered->defaults.empty() && op.count < lowered->count &&
         op.count <= kMaxStackArguments;
}

// A call of a module function whose last parameters take their defaults: the constants
// follow the arguments on the stack as the parameters they become. kCount, when known,
// is the count of parameters. kPasses and kFirst as for EnterModuleFunction.
template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr>
NodeValue EnterModuleFunctionWithDefaults(const LoweredOp& op, CScriptContext& context) {
  // The arguments are fewer than kCount.
  StackArgumentsFor<kCount> arguments(context);
  try {
    arguments.template Evaluate<-1, kFirst>(op, context);
    const LoweredFunction& lowered = *op.callee->GetLowered();
    const int32_t count = kCount >= 0 ? kCount : lowered.count;
    VariableStack& variables = context.Variables();
    variables.Reserve(count - op.count);
    for (int32_t i = op.count; i < count; ++i) *variables.PushUnnamedInRoom() = lowered.defaults[i];
    return op.callee->EnterLowered<kCount, kPasses>(context, nullptr, nullptr, nullptr, arguments.First());
  } catch (...) {
    arguments.Abandon();
    throw;
  }
}

// The plain faces a call's first argument is read through inline: a constant, a variable,
// or an operator on a variable and an int constant; visit.operator()<nullptr>() for any
// other argument, read through its face as it stands.
template <class Visit>
void WithArgumentFace(const LoweredOp& argument, Visit&& visit) {
  const bool known =
      VisitKnown<&ConstantPlain, &VariablePlain, &VariableWithIntPlain<OP_ADD>, &VariableWithIntPlain<OP_SUB>,
                 &VariableWithIntPlain<OP_MUL>, &VariableWithIntPlain<OP_MOD>>(argument.plain, visit);
  if (!known) visit.template operator()<nullptr>();
}

// The fewer faces a later argument is read through inline: a constant, a variable, or a
// variable with an int constant added or taken away, as a recursive call passes them.
template <class Visit>
void WithLaterArgumentFace(const LoweredOp& argument, Visit&& visit) {
  const bool known = VisitKnown<&ConstantPlain, &VariablePlain, &VariableWithIntPlain<OP_ADD>,
                                &VariableWithIntPlain<OP_SUB>>(argument.plain, visit);
  if (!known) visit.template operator()<nullptr>();
}

// Calls visit.operator()<kCount, kFirst, kSecond>() for a call's count of arguments (up to
// kMost) with the faces its first two (kSeconds: its first) are read through inline when
// it passes a few; a face is null where none is picked.
template <int32_t kMost, bool kSeconds, class Visit>
void WithArgumentFaces(const LoweredOp& op, Visit&& visit) {
  WithCode(op.count, std::make_integer_sequence<int32_t, kMost + 1>(), [&]<int32_t kCount>() {
    if constexpr (kCount >= 1 && kCount <= 3) {
      WithArgumentFace(*op.list[0], [&]<LoweredOp::Plain kFirst>() {
        if constexpr (kSeconds && kCount >= 2) {
          WithLaterArgumentFace(*op.list[1], [&]<LoweredOp::Plain kSecond>() {
            visit.template operator()<kCount, kFirst, kSecond>();
          });
        } else {
          visit.template operator()<kCount, kFirst, nullptr>();
        }
      });
    } else {
      visit.template operator()<kCount, nullptr, nullptr>();
    }
  });
}

// The entry of a call whose arguments fill the module function's parameters one to one:
// counted, with its first arguments read inline when a few are passed.
template <bool kPasses>
LoweredOp::Eval ModuleEntry(const LoweredOp& op) {
  LoweredOp::Eval entry = nullptr;
  WithArgumentFaces<kMaxStackArguments, true>(op, [&]<int32_t kCount, LoweredOp::Plain kFirst, LoweredOp::Plain kSecond>() {
    entry = EnterModuleFunction<kCount, kPasses, kFirst, kSecond>;
  });
  return entry;
}

// The entry of a call whose last parameters take their defaults: counted by the module
// function's parameters, with its first argument read inline when they are a few.
template <bool kPasses>
LoweredOp::Eval DefaultsEntry(const LoweredOp& op) {
  LoweredOp::Eval entry = EnterModuleFunctionWithDefaults<-1, kPasses>;
  const int32_t count = op.callee->GetLowered()->count;
  WithCode(count, std::make_integer_sequence<int32_t, kMaxStackArguments + 1>(), [&]<int32_t kCount>() {
    if constexpr (kCount >= 1) entry = EnterModuleFunctionWithDefaults<kCount, kPasses>;
    if constexpr (kCount >= 2 && kCount <= 5) {
      if (op.count == 0) return;
      WithArgumentFace(*op.list[0], [&]<LoweredOp::Plain kFirst>() {
        entry = EnterModuleFunctionWithDefaults<kCount, kPasses, kFirst>;
      });
    }
  });
  return entry;
}

NodeValue CallModule(const LoweredOp& op, CScriptContext& context) {
  // Functions of the running module run their executable form.
  if (op.count <= FewArguments::kSlots && context.Lowered()) [[likely]] {
    FewArguments arguments;
    arguments.Evaluate(op, context);
    return op.callee->CallLowered(context, nullptr, nullptr, nullptr, op.count, arguments.Data(op),
                                  arguments.MayHold());
  }
  ArgumentArray arguments;
  Arguments(op, context, arguments);
  return op.callee->Invoke(context, nullptr, nullptr, op.callee, arguments.GetCount(), arguments.GetData());
}

NodeValue CallNative(const LoweredOp& op, CScriptContext& context) {
  NativeFunction function = FindNativeFunction(context, op.text);
  if (!function) return NullValue();
  ArgumentArray arguments;
  Arguments(op, context, arguments);
  return CallNativeFunction(context, function, arguments);
}

// echo(...) when the run's "echo" is the engine's own: every argument is evaluated first,
// as for any native, then each text goes into the output as the native writes it, a
// number's without a string of its own.
NodeValue CallEcho(const LoweredOp& op, CScriptContext& context) {
  if (op.count > LibraryArguments::kSlots || FindNativeFunction(context, op.text) != NativeEcho) [[unlikely]] {
    return CallNative(op, context);
  }
  LibraryArguments arguments;
  arguments.Evaluate(op, context);
  const _vm_data* values = arguments.Data();
  for (int32_t i = 0; i < op.count; ++i) {
    const _vm_data& value = values[i];
    if (value.type == VT_STRING) {
      if (value.s) context.Echo(value.s);
      continue;
    }
    if (value.type == VT_OBJECT) {
      _vm_data out = VmNull();
      NativeEcho(&out, &context, 1, const_cast<_vm_data*>(&value));
      continue;
    }
    NumberRoom room;
    const std::string_view text = NumberTextView(value, room);
    if (!text.empty()) context.EchoText(text);
  }
  return NullValue();
}

// Any count of arguments, in an ArgumentArray.
class ManyArguments {
 public:
  void Evaluate(const LoweredOp& op, CScriptContext& context) { Arguments(op, context, values_); }
  int32_t Count(const LoweredOp&) const { return values_.GetCount(); }
  _vm_data* Data(const LoweredOp&) { return values_.GetData(); }
  bool MayHold() const { return true; }

 private:
  ArgumentArray values_;
};

// new("C") of a class of the module, found when lowering (op.owner): the class's plan
// builds the instance without searching any name. The arguments are evaluated as the
// native's are; the class name, a text constant, has no effect of its own.
template <class Values>
NodeValue NewWith(const LoweredOp& op, CScriptContext& context) {
  Values arguments;
  arguments.Evaluate(op, context);
  const int32_t argc = arguments.Count(op) - 1;
  return NodeValue(VmObject(NewUserObject(context, op.owner, argc, argc > 0 ? arguments.Data(op) + 1 : nullptr)));
}

// The run's "new" is the engine's own: a host may have put another native in its place.
VY_ALWAYS_INLINE inline bool OwnNew(const LoweredOp& op, const CScriptContext& context) {
  NativeFunction function = nullptr;
  return context.FindNative(op.text, &function) && function == NativeNew;
}

NodeValue NewObject(const LoweredOp& op, CScriptContext& context) {
  if (!OwnNew(op, context) || !op.owner->PlanFor(context.GetModule())) [[unlikely]] return CallNative(op, context);
  if (op.count <= FewArguments::kSlots) [[likely]] return NewWith<FewArguments>(op, context);
  return NewWith<ManyArguments>(op, context);
}

// new("C", ...) of kCount arguments after the class name, when one level of C has a "new"
// that runs anything (the others' run nothing) and it takes them one to one, without
// handing its object on: the arguments are evaluated onto the variable stack and become
// its parameters there, as a module function's do, and it runs on the instance itself.
// Any other case goes the general way before anything is evaluated.
template <int32_t kCount>
NodeValue NewEntered(const LoweredOp& op, CScriptContext& context) {
  const ObjectPlan* plan = op.owner->PlanFor(context.GetModule());
  if (!OwnNew(op, context) || !plan || plan->entered < 0) [[unlikely]] return NewObject(op, context);
  const CMetaFunction& constructor = *plan->levels[plan->entered].constructor;
  if (!constructor.RunsLowered(context)) [[unlikely]] return NewObject(op, context);
  const LoweredFunction& lowered = *constructor.GetLowered();
  if (lowered.exposesThis || !lowered.pushes || lowered.count != kCount) return NewObject(op, context);
  StackArgumentsFor<kCount> arguments(context);
  try {
    arguments.template Evaluate<kCount, nullptr, nullptr, 1>(op, context);
    sobject<_UserObject> instance = _UserObject::Begin(context, op.owner, *plan);
    // Root first, as the general way runs them.
    for (int32_t i = static_cast<int32_t>(plan->levels.size()) - 1; i >= 0; --i) {
      const ObjectPlan::Level& level = plan->levels[i];
      if (i == plan->entered) {
        constructor.EnterLowered<kCount, false>(context, instance.get(), level.metaClass, instance.get(),
                                                arguments.First());
      } else if (level.constructor) {
        // Runs nothing, but counts against the depth and the time limits.
        CScriptContext::CallLevel call(context);
      }
    }
    instance->Constructed();
    return NodeValue(VmObject(AtCountZero(instance.Leak())));
  } catch (...) {
    arguments.Abandon();
    throw;
  }
}

// op.code of a method call whose arguments all read without effect.
constexpr int32_t kPlainArguments = 1;

// The evaluated target of a call, held while the call runs: the method may rebind the
// variable that held it (a name it does not declare is the caller's). An instance is
// counted without a virtual call.
struct HeldTarget {
  HeldTarget() = default;
  HeldTarget(const HeldTarget&) = delete;
  HeldTarget& operator=(const HeldTarget&) = delete;
  ~HeldTarget() {
    if (instance) {
      instance->Release();
    } else if (!borrowed && !lent) {
      DropValue(value);
    }
  }
  // A lent value is counted from here on, before any script code can run.
  void Hold() {
    if (!lent) return;
    HoldValue(value);
    lent = false;
  }
  _UserObject* instance = nullptr;
  _vm_data value = MakeVm(VT_NONE);  // any other target
  bool borrowed = false;             // value is held by the registry or the run
  bool lent = false;                 // value is held by the variable it was read from (Hold)
};

// A library method called with the arguments as they are kept, none counted (LendArguments),
// when it lends and they all can be; null, with nothing done, when not. The result lies
// at the record it points to.
template <int32_t kCount>
const _vm_data* CallLentLibrary(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                                const ScriptMethod* method, _vm_data& out);

// A call's result that a statement drops: a new object or string goes at once; the
// target itself, which is held elsewhere, is left as it is.
VY_ALWAYS_INLINE inline void DropCallResult(const _vm_data& result, const IScriptObject* target) {
  if (result.type == VT_OBJECT && result.o == target) return;
  HoldValue(result);
  DropValue(result);
}

// Every method call the direct entry below does not take.
template <class Arguments>
NodeValue CallMethodWith(const LoweredOp& op, CScriptContext& context, IScriptObject* object, _UserObject* instance,
                         const MethodTable::Entry* entry) {
  Arguments arguments;
  arguments.Evaluate(op, context);
  if (!entry) {
    return CallObjectMethod(context, object, instance, op.name, op.text, arguments.Count(op), arguments.Data(op));
  }
  const CMetaFunction* method = entry->value.method;
  const CMetaClass* metaClass = entry->value.level;
  if (method->RunsLowered(context)) [[likely]] {
    return method->CallLowered(context, object, metaClass, instance, arguments.Count(op), arguments.Data(op),
                               arguments.MayHold());
  }
  return method->Invoke(context, object, metaClass, method, arguments.Count(op), arguments.Data(op), instance);
}

// The member of a library object's class that the site names, found by the class's table
// (find: its methods or its properties) once per class the site meets and kept in op.method;
// null when the object answers the name only by name (or has no table).
VY_ALWAYS_INLINE inline const ScriptMethod* LibraryMember(const LoweredOp& op, IScriptObject* object,
                                                          const ScriptMethod* (IScriptMethods::*find)(const char*)
                                                              const) {
  const auto* table = static_cast<const IScriptMethods*>(object->QueryContract(CK_METHODS));
  if (!table) return nullptr;
  const ScriptMethod* member = op.method.load(std::memory_order_acquire);
  if (member && member->table == table) [[likely]] return member;
  member = (table->*find)(op.text);
  if (member) op.method.store(member, std::memory_order_release);
  return member;
}

// The method of a library object's class that the call names, found by the class's table
// once per class the call site meets; null when the object answers the name only by
// name (or has no table).
VY_ALWAYS_INLINE inline const ScriptMethod* LibraryMethod(const LoweredOp& op, IScriptObject* object) {
  return LibraryMember(op, object, &IScriptMethods::FindMethod);
}

template <class Arguments>
NodeValue CallLibraryWith(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                          const ScriptMethod* method) {
  Arguments arguments;
  arguments.Evaluate(op, context);
  _vm_data out = VmNull();
  return NodeValue(*method->table->CallMethod(object, &out, method, arguments.Count(op), arguments.Data(op)));
}

// A method of a library object called by its number: no name is looked up, and the
// arguments stay in fixed room when they are few.
[[gnu::noinline]] NodeValue CallLibraryMethod(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                                              const ScriptMethod* method) {
  if (op.count <= LibraryArguments::kSlots) [[likely]] {
    return CallLibraryWith<LibraryArguments>(op, context, object, method);
  }
  return CallLibraryWith<ManyArguments>(op, context, object, method);
}

[[gnu::noinline]] NodeValue CallMethodAnyway(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                                             _UserObject* instance) {
  const MethodTable::Entry* entry = instance ? instance->LinkedEntry(context.GetModule(), op.name) : nullptr;
  if (op.count <= FewArguments::kSlots) [[likely]] {
    return CallMethodWith<FewArguments>(op, context, object, instance, entry);
  }
  return CallMethodWith<ManyArguments>(op, context, object, instance, entry);
}

// The target of any kind, evaluated and held: the instance behind it, or null.
[[gnu::noinline]] _UserObject* EvaluateTarget(const LoweredOp& op, CScriptContext& context, HeldTarget& target) {
  target.value = op.a->eval(*op.a, context).Detach();
  if (target.value.type != VT_OBJECT || !target.value.o) [[unlikely]] CheckCallTarget(target.value);
  _UserObject* instance = AsInstance(target.value.o);
  if (instance) {
    target.instance = instance;
    target.value = MakeVm(VT_NONE);
  }
  return instance;
}

// A target read from a variable is taken from its slot, without a value made and dropped.
VY_ALWAYS_INLINE inline _UserObject* HoldTarget(const LoweredOp& op, CScriptContext& context,
                                                HeldTarget& target) {
  if (op.a->eval == VariableValue) [[likely]] {
    const int32_t slot = SlotOf(op.a->slot, context);
    if (slot >= 0) [[likely]] {
      const _vm_data& value = context.Variables().ValueAt(slot);
      _UserObject* instance = value.type == VT_OBJECT ? AsInstance(value.o) : nullptr;
      if (instance) [[likely]] {
        instance->AddRef();
        target.instance = instance;
        return instance;
      }
      // A library's object (an array, a map) is held from the slot, as evaluating the
      // variable would hold it; lent when the arguments run no code, until the call
      // knows whether its method runs any.
      if (value.type == VT_OBJECT && value.o) {
        target.value = value;
        if (op.code == kPlainArguments) {
          target.lent = true;
        } else {
          HoldValue(value);
        }
        return nullptr;
      }
    } else if (IScriptObject* object = static_cast<const CMetaExprLocalVar*>(op.a->node)->PredefinedObject(context);
               object && !AsInstance(object)) {
      // A library's object of the registry ("string", "tool") needs no count of its own.
      target.value = VmObject(object);
      target.borrowed = true;
      return nullptr;
    }
  }
  return EvaluateTarget(op, context, target);
}

// The class-table entry of the call's method when the arguments enter it directly,
// kept by the call site for the next instance of the same class; else null.
[[gnu::noinline]] const MethodTable::Entry* EnteredEntry(const LoweredOp& op, CScriptContext& context,
                                                         const _UserObject& instance) {
  const MethodTable::Entry* entry = instance.LinkedEntry(context.GetModule(), op.name);
  if (!entry || !EntersWith(*entry->value.method, op) || !entry->value.method->RunsLowered(context)) return nullptr;
  if (entry->value.owner == instance.CallClass()) op.site->entries.Keep(entry);
  return entry;
}

// A library object's method, found by its class's table, called with the target held.
// kCount and kDrops as for CallObjectInline.
template <int32_t kCount, bool kDrops>
VY_ALWAYS_INLINE inline NodeValue CallTargetLibrary(const LoweredOp& op, CScriptContext& context,
                                                    IScriptObject* object, const ScriptMethod* method,
                                                    HeldTarget& target) {
  if constexpr (kCount >= 0) {
    _vm_data out;
    if (const _vm_data* result = CallLentLibrary<kCount>(op, context, object, method, out)) {
      if constexpr (kDrops) {
        DropCallResult(*result, object);
        return NodeValue();
      }
      return NodeValue(*result);
    }
  }
  target.Hold();
  return CallLibraryMethod(op, context, object, method);
}

// A method of an instance at its own level is found in its class's table, through the
// entry the call site kept when the class is the same; when the arguments fill its
// parameters one to one, the call enters it at once. kCount, when known, is op.count,
// which a method entered that way has as its count of parameters. kPasses: a throw
// leaving a method entered that way comes back pending (PassThrows).
// kDrops: the call is a statement, its value dropped. kFirst and kSecond as for
// StackArguments::Evaluate.
template <int32_t kCount, bool kPasses = false, bool kDrops = false, LoweredOp::Plain kFirst = nullptr,
          LoweredOp::Plain kSecond = nullptr>
VY_ALWAYS_INLINE inline NodeValue CallObjectInline(const LoweredOp& op, CScriptContext& context) {
  // `this` at its own level is the running method's object, which its caller holds.
  _UserObject* instance = op.self ? RunningInstance(context) : nullptr;
  IScriptObject* object = instance;
  HeldTarget target;
  if (!instance || instance->GetLevel() != 0) {
    instance = HoldTarget(op, context, target);
    object = instance ? instance : target.value.o;
    if (!instance) {
      if (const ScriptMethod* method = LibraryMethod(op, object)) {
        return CallTargetLibrary<kCount, kDrops>(op, context, object, method, target);
      }
      target.Hold();
    }
  }
  if (instance) [[likely]] {
    // Every entry a site keeps is of the module whose run this is.
    const MethodTable::Entry* entry = op.site->entries.Find(instance->CallClass());
    if (!entry || !context.Lowered()) [[unlikely]] {
      entry = EnteredEntry(op, context, *instance);
    }
    if (entry) [[likely]] {
      StackArgumentsFor<kCount> arguments(context);
      try {
        arguments.template Evaluate<kCount, kFirst, kSecond>(op, context);
        return entry->value.method->EnterLowered<kCount, kPasses>(context, object, entry->value.level, instance,
                                                                   arguments.First());
      } catch (...) {
        arguments.Abandon();
        throw;
      }
    }
  }
  return CallMethodAnyway(op, context, object, instance);
}

template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr, LoweredOp::Plain kSecond = nullptr>
NodeValue CallObject(const LoweredOp& op, CScriptContext& context) {
  return CallObjectInline<kCount, kPasses, false, kFirst, kSecond>(op, context);
}

// The library object of a bare name no variable holds ("string", "tool") and its methods'
// table, found once per run; one whose object is null when the name gives none of them.
[[gnu::noinline]] const RegistryCache::Library* FindLibrary(const LoweredOp& target, CScriptContext& context) {
  IScriptObject* object = static_cast<const CMetaExprLocalVar*>(target.node)->PredefinedObject(context);
  const IScriptMethods* methods = nullptr;
  if (object && !AsInstance(object)) {
    methods = static_cast<const IScriptMethods*>(object->QueryContract(CK_METHODS));
  }
  if (!methods) object = nullptr;
  return context.KeepLibrary(target.slot.name, object, methods);
}

// The arguments of a call marked kPlainArguments to a method that lends (ScriptMethod):
// a string a variable holds goes as it is kept, with no count taken. False when an
// argument is any other value that holds a reference (the values are then of no account:
// reading them again has no effect).
template <int32_t kCount>
VY_ALWAYS_INLINE inline bool LendArguments(const LoweredOp& op, CScriptContext& context, _vm_data* values) {
  for (int32_t i = 0; i < kCount; ++i) {
    const LoweredOp& argument = *op.list[i];
    if (argument.string) {
      // The module holds its text constants for as long as the run.
      values[i] = VmString(argument.string);
      continue;
    }
    if (argument.plain(argument, context, values[i])) [[likely]] continue;
    if (argument.plain != VariablePlain || values[i].type != VT_STRING) return false;
  }
  return true;
}

// "string.Mid(s, i, 1)": a target named by a bare name that no variable holds calls the
// method the site last found in the table of the run's library object of that name, its
// kCount arguments in fixed room. A variable of that name, in any frame, is still found
// first; every other case is the general call.
template <int32_t kCount>
VY_ALWAYS_INLINE inline const _vm_data* CallLentLibrary(const LoweredOp& op, CScriptContext& context,
                                                        IScriptObject* object, const ScriptMethod* method,
                                                        _vm_data& out) {
  if (op.code != kPlainArguments || !method->lends) return nullptr;
  _vm_data values[kCount ? kCount : 1];
  if (!LendArguments<kCount>(op, context, values)) [[unlikely]] return nullptr;
  out = VmNull();
  return method->table->CallMethod(object, &out, method, kCount, kCount ? values : nullptr);
}

// Every call on a bare name that the library's table does not take, out of line so the
// library's own calls stay short.
template <int32_t kCount, bool kPasses>
[[gnu::noinline]] NodeValue CallNamedAnyway(const LoweredOp& op, CScriptContext& context) {
  return CallObjectInline<kCount, kPasses>(op, context);
}

template <int32_t kCount, bool kPasses = false>
NodeValue CallNamedLibrary(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp& target = *op.a;
  if (context.Variables().Find(target.slot.name) < 0) [[likely]] {
    const RegistryCache::Library* library = context.FindLibrary(target.slot.name);
    if (!library) [[unlikely]] library = FindLibrary(target, context);
    const ScriptMethod* method = op.method.load(std::memory_order_acquire);
    if (library->object && method && method->table == library->methods) [[likely]] {
      _vm_data out;
      if (const _vm_data* result = CallLentLibrary<kCount>(op, context, library->object, method, out)) [[likely]] {
        return NodeValue(*result);
      }
      FixedArguments<kCount ? kCount : 1> arguments;
      arguments.template Evaluate<kCount>(op, context);
      out = VmNull();
      return NodeValue(*method->table->CallMethod(library->object, &out, method, kCount, arguments.Data(op)));
    }
  }
  return CallNamedAnyway<kCount, kPasses>(op, context);
}

template <int32_t kCount, bool kPasses = false>
void RunNamedLibrary(const LoweredOp& op, CScriptContext& context) {
  CallNamedLibrary<kCount, kPasses>(op, context);
}

// A call as a statement, its value dropped.
template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr, LoweredOp::Plain kSecond = nullptr>
void RunCallObject(const LoweredOp& op, CScriptContext& context) {
  CallObjectInline<kCount, kPasses, true, kFirst, kSecond>(op, context);
}

// The value and statement entries of a method call: counted when it passes a few
// arguments, the first of them read inline.
struct MethodEntries {
  LoweredOp::Eval eval;
  LoweredOp::Run run;
};
template <bool kPasses>
MethodEntries MethodEntry(const LoweredOp& op) {
  MethodEntries entries{CallObject<-1, kPasses>, RunCallObject<-1, kPasses>};
  // The second argument's face is left to its operation: methods take many fewer
  // entries this way.
  WithArgumentFaces<kFewStackArguments, false>(op, [&]<int32_t kCount, LoweredOp::Plain kFirst, LoweredOp::Plain>() {
    entries = {CallObject<kCount, kPasses, kFirst>, RunCallObject<kCount, kPasses, kFirst>};
  });
  return entries;
}

// ---- members and elements

NodeValue ReadProp(const LoweredOp& op, CScriptContext& context) {
  if (op.self) {
    if (const VmDataImpl* member = OwnMember(op, context)) [[likely]] return NodeValue(*member);
    if (const _UserObject* self = RunningInstance(context)) return ReadOwnMember(context, *self, op.name, op.text);
  }
  NodeValue object = op.a->eval(*op.a, context);
  return ReadProperty(context, object, op.name, op.text);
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
  if (VmDataImpl* member = self->MemberOf(op.owner, op.place, op.name)) [[likely]] return member;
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
  out = *property->table->GetProperty(object, &out, property);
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

template <auto kFind>
NodeValue ReadFoundProp(const LoweredOp& op, CScriptContext& context) {
  if (const VmDataImpl* member = kQuickOf<kFind>(op, context)) [[likely]] {
    if (!HoldsReference(*member)) [[likely]] return NodeValue(MakeVm(member->type, member->raw));
    return HeldMemberValue(*member);
  }
  return ReadFoundPropWhole<kFind>(op, context);
}

template <auto kFind>
[[gnu::noinline]] bool FoundMemberPlainWhole(const LoweredOp& op, CScriptContext& context, _vm_data& out);

template <auto kFind>
bool FoundMemberPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if (const VmDataImpl* member = kQuickOf<kFind>(op, context)) [[likely]] {
    // A member that holds a reference has no plain face.
    if (HoldsReference(*member)) return false;
    out = *member;
    return true;
  }
  return FoundMemberPlainWhole<kFind>(op, context, out);
}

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

constexpr auto ReadOwnProp = ReadFoundProp<OwnMember>;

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
      NodeValue value = Value(op.b, context);
      // Found after the value, which may run code of any kind.
      if (VmDataImpl* member = OwnMember(op, context)) [[likely]] {
        *member = std::move(value);
        return;
      }
      WriteOwnMember(context, *self, op.name, op.text, value);
      return;
    }
  }
  NodeValue object = op.a->eval(*op.a, context);
  CheckPropertyObject(object);
  NodeValue value = Value(op.b, context);
  WriteProperty(context, object, op.name, op.text, value);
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

// "==" or "!=" with a null constant on one side and a record read in place on the other.
template <int32_t kCode>
bool SetNullComparison(LoweredOp& op) {
  if (!op.a || !op.b) return false;
  if (IsNullConstant(op.b)) return SetNullComparisonOf<kCode, false>(op, *op.a);
  if (IsNullConstant(op.a)) return SetNullComparisonOf<kCode, true>(op, *op.b);
  return false;
}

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
  NodeValue value = Value(op.c, context);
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
  if constexpr (kValueRecord != nullptr) {
    if (IScriptObject* items = HeldObject<kRecord, kVariableIndex>(op, context, index)) [[likely]] {
      _vm_data* element = items->RowElementAt(index);
      const _vm_data* value = kValueRecord(*op.c, context);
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
      if (element && PlainOf<kValue>(*op.c, context, plain)) [[likely]] {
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
  if (element && ComputePlain<kCode>(*op.c, *element, operand, result)) {
    *element = MakeVm(result.type, result.raw);
    return;
  }
  WriteElement(op, context);
}

template <RecordOf kRecord, bool kVariableIndex, int32_t kCode>
void UpdateHeldElement(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  if (IScriptObject* items = HeldObject<kRecord, kVariableIndex>(op, context, index)) [[likely]] {
    const LoweredOp& value = *op.c;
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
  NodeValue value = Value(op.c, context);
  if (key.Fits() && items->StoreTextElement(key.Bytes(), key.Size(), value)) [[likely]] return;
  items->SetArrayProp(key.String(), value);
}

// ---- statements

void TreeStatement(const LoweredOp& op, CScriptContext& context) { op.node->Execute(context); }

// False when a statement left a flow pending.
// The list's bounds stay in registers across the statements, and a declaration is
// looked at only when a flow is pending.
VY_ALWAYS_INLINE inline bool RunList(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp* const* at = op.list;
  const LoweredOp* const* const end = at + op.count;
  for (; at != end; ++at) {
    const LoweredOp& statement = **at;
    statement.run(statement, context);
    // A break, continue, return or throw leaves the block here.
    if (context.PendingFlow() && !statement.declares) [[unlikely]] return false;
  }
  return true;
}

void RunStatements(const LoweredOp& op, CScriptContext& context) { RunList(op, context); }

// A block without a frame: the statement that holds it may run its list itself.
bool RunsList(const LoweredOp* block) { return block && block->run == RunStatements; }

// A block without declarations runs in the frame below it: its own would only repeat
// that frame's method context. Lowered code always has a frame below it but in the
// main block, which is framed.
void RunFramed(const LoweredOp& op, CScriptContext& context) {
  ScriptFrame frame(context);
  RunStatements(op, context);
}

// Declared before the initialiser runs, so the initialiser sees the new null variable.
// The variable goes to its place (op.slot) in the innermost frame and stays there while
// the initialiser runs: calls only add frames above it.
void RunDeclare(const LoweredOp& op, CScriptContext& context) {
  VariableStack& variables = context.Variables();
  const int32_t slot = context.TopSlot(op.slot.position);
  if (slot == variables.GetCount()) [[likely]] {
    // The frame holds just the variables declared before this one: the name is new to it.
    variables.PushPlain(op.name, VmNull());
  } else {
    context.InnermostFrame()->DeclareVar(op.name, VmNull());
    context.KeepAtPlace(op.slot);
  }
  if (!op.a) return;
  _vm_data plain;
  // Most often the variable still holds the null it was declared with.
  if (op.a->plain && op.a->plain(*op.a, context, plain)) [[likely]] {
    if (!HoldsReference(variables.ValueAt(slot))) [[likely]] return variables.Adopt(slot, plain);
    return variables.Store(slot, plain);
  }
  NodeValue value = op.a->eval(*op.a, context);
  StoreMade(variables, slot, value);
}

// RunDeclare for an initialiser without a plain face (a call): the variable, new to
// its frame, is pushed, and the value made stored into it.
void RunDeclareMade(const LoweredOp& op, CScriptContext& context) {
  VariableStack& variables = context.Variables();
  const int32_t slot = context.TopSlot(op.slot.position);
  if (slot != variables.GetCount()) [[unlikely]] return RunDeclare(op, context);
  variables.PushPlain(op.name, VmNull());
  NodeValue value = op.a->eval(*op.a, context);
  StoreMade(variables, slot, value);
}

// A declaration whose initialiser has a plain face that reads no variable of the
// declared name: nothing can tell the value made before the variable from the value
// stored after it, so the variable is pushed with its value at once.
// kPlain is op.a's plain face when the lowering knows it (WithInlinePlain), else AnyPlain.
template <LoweredOp::Plain kPlain>
void RunDeclarePlain(const LoweredOp& op, CScriptContext& context) {
  VariableStack& variables = context.Variables();
  _vm_data value;
  if (context.TopSlot(op.slot.position) == variables.GetCount() && PlainOf<kPlain>(*op.a, context, value)) [[likely]] {
    return variables.PushPlain(op.name, value);
  }
  RunDeclare(op, context);
}

// True when the plain face of op reads no variable of that name: a constant, another
// variable, a member of `this`, or an operator over those.
bool PlainAvoids(const LoweredOp* op, int32_t name) {
  if (!op || !op->plain) return false;
  if (op->eval == ConstantValue) return true;
  if (op->eval == VariableValue) return op->slot.name != name;
  if (op->plain == FoundMemberPlain<OwnMember>) return true;
  const bool binary = op->node && (op->node->GetMetaType() == MT_EXPR_COMPUTE || op->node->GetMetaType() == MT_EXPR_COMPARE);
  return binary && !op->c && PlainAvoids(op->a, name) && PlainAvoids(op->b, name);
}

// ---- conditions and steps the statements below run inline

// The condition's own test: kTest when the lowering knows it (see WithInlineTest), else
// through the operation.
bool AnyTest(const LoweredOp& op, CScriptContext& context) { return op.test(op, context); }
// A loop without a condition.
bool Always(const LoweredOp&, CScriptContext&) { return true; }
template <LoweredOp::Test kTest>
VY_ALWAYS_INLINE inline bool Test(const LoweredOp* op, CScriptContext& context) {
  if constexpr (kTest == Always) {
    return true;
  } else if constexpr (kTest == AnyTest) {
    return op->test(*op, context);
  } else {
    return kTest(*op, context);
  }
}

// The tests of the operators on a variable and an int or double constant or on two
// variables.
template <int32_t... kCodes, class Visit>
bool VisitTestOperators(LoweredOp::Test face, Visit& visit, std::integer_sequence<int32_t, kCodes...>) {
  return VisitKnown<&VariableWithIntTruth<kCodes>..., &TwoVariablesTruth<kCodes>...,
                    &ElementWithVariableTruth<kCodes>..., &VariableWithTextTruth<kCodes>...,
                    &FastTruth<kCodes, VariableWithDouble<kCodes>>...>(face, visit);
}

// Calls visit.operator()<kTest>() with the test of condition as a constant: a comparison
// of a variable with an int or double constant or with another variable, Always for no condition
// or a constant that holds, or AnyTest.
template <class Visit>
void WithInlineTest(const LoweredOp* condition, Visit&& visit) {
  using Comparisons = std::integer_sequence<int32_t, OP_LT, OP_LE, OP_GT, OP_GE, OP_EQ, OP_NE>;
  // A constant that holds, as in "while (true)", is not read at all.
  if (!condition || (condition->eval == ConstantValue && IsTrue(condition->constant))) {
    return visit.template operator()<Always>();
  }
  if (VisitTestOperators(condition->test, visit, Comparisons())) return;
  if (PrefersInt(condition)) return visit.template operator()<IntTest>();
  visit.template operator()<AnyTest>();
}

// "&&" (kAnd) and "||" as conditions, their left operand's test kLeft inline when the
// lowering knows it (WithInlineTest).
template <bool kAnd, LoweredOp::Test kLeft>
bool LogicalTruth(const LoweredOp& op, CScriptContext& context) {
  if (Test<kLeft>(op.a, context) != kAnd) return !kAnd;
  return op.b->test(*op.b, context);
}

// "a || b || c ..." ("&&" when kAnd) as a condition: each operand's own test in turn
// (op.list, op.count of them) until one decides, as the nested operators would.
template <bool kAnd>
bool LogicalChainTruth(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp* const* operand = op.list;
  const LoweredOp* const* last = op.list + op.count - 1;
  for (; operand != last; ++operand) {
    if ((*operand)->test(**operand, context) != kAnd) return !kAnd;
  }
  return (*last)->test(**last, context);
}

// A loop's step: kStep when the lowering knows it, else through the operation.
void AnyStep(const LoweredOp& op, CScriptContext& context) { op.run(op, context); }
void NoStep(const LoweredOp&, CScriptContext&) {}
template <LoweredOp::Run kStep>
VY_ALWAYS_INLINE inline void Step(const LoweredOp* op, CScriptContext& context) {
  if constexpr (kStep == NoStep) {
    return;
  } else if constexpr (kStep == AnyStep) {
    op->run(*op, context);
  } else {
    kStep(*op, context);
  }
}

// An int variable counted up or down by a constant, as "i++" and "i--" are.
template <class Visit>
void WithInlineStep(const LoweredOp* step, Visit&& visit) {
  if (!step) return visit.template operator()<NoStep>();
  if (step->run == Update<OP_ADD, ConstantPlain>) return visit.template operator()<Update<OP_ADD, ConstantPlain>>();
  if (step->run == Update<OP_SUB, ConstantPlain>) return visit.template operator()<Update<OP_SUB, ConstantPlain>>();
  visit.template operator()<AnyStep>();
}

// ---- statements with conditions

// kList: the then block is a list (RunsList) run here.
template <LoweredOp::Test kTest, bool kList>
void RunIf(const LoweredOp& op, CScriptContext& context) {
  if (Test<kTest>(op.a, context)) {
    if constexpr (kList) {
      RunList(*op.b, context);
    } else if (op.b) {
      op.b->run(*op.b, context);
    }
  } else if (op.c) {
    op.c->run(*op.c, context);
  }
}

// An `if` whose then block is one break or continue (op.b), raised without a call.
template <LoweredOp::Test kTest>
void RunIfJump(const LoweredOp& op, CScriptContext& context) {
  if (Test<kTest>(op.a, context)) return context.RaiseJump(op.b->code);
  if (op.c) op.c->run(*op.c, context);
}

// kLeave: a return or throw raised in the body, which the loop lets pass.
enum class BodyExit { kNormal, kContinue, kBreak, kLeave };

[[gnu::noinline]] BodyExit ThrownFlow(const CControlFlow& flow) {
  if (flow.kind == CF_BREAK) return BodyExit::kBreak;
  if (flow.kind == CF_CONTINUE) return BodyExit::kContinue;
  throw;
}

[[gnu::noinline]] BodyExit PendingExit(CScriptContext& context) {
  switch (context.PendingFlow()) {
    case CF_BREAK: context.TakeFlowValue(); return BodyExit::kBreak;
    case CF_CONTINUE: context.TakeFlowValue(); return BodyExit::kContinue;
    default: return BodyExit::kLeave;
  }
}

// Runs a loop body; break and continue end here, every other signal passes on. A
// signal comes raised in the context from the body's own statements, or thrown when
// it left a function called in the body.
// kList: the body is a block without a frame (RunStatements), whose statements the loop
// runs itself instead of entering the block at each turn. kRun: the body's own
// statement when the lowering knows it (see WithInlineStep).
template <bool kList = false, LoweredOp::Run kRun = AnyStep>
VY_ALWAYS_INLINE inline BodyExit RunBody(const LoweredOp* body, CScriptContext& context) {
  if (!kList && !body) return BodyExit::kNormal;
  try {
    if constexpr (kList) {
      RunList(*body, context);
    } else {
      Step<kRun>(body, context);
    }
  } catch (const CControlFlow& flow) {
    return ThrownFlow(flow);
  }
  const int32_t kind = context.PendingFlow();
  if (!kind) [[likely]] return BodyExit::kNormal;
  if ((kind == CF_BREAK || kind == CF_CONTINUE) && context.TakeJump()) {
    return kind == CF_BREAK ? BodyExit::kBreak : BodyExit::kContinue;
  }
  return PendingExit(context);
}

inline bool EndsLoop(BodyExit exit) { return exit == BodyExit::kBreak || exit == BodyExit::kLeave; }


// a: initialiser, b: condition, c: step, d: body.
template <LoweredOp::Test kTest, LoweredOp::Run kStep, bool kList>
void RunFor(const LoweredOp& op, CScriptContext& context) {
  if (op.a) op.a->run(*op.a, context);
  while (Test<kTest>(op.b, context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody<kList>(op.d, context))) break;
    Step<kStep>(op.c, context);
  }
}

// a: condition, d: body, run by kRun when it is one statement.
template <LoweredOp::Test kTest, bool kList, LoweredOp::Run kRun = AnyStep>
void RunWhile(const LoweredOp& op, CScriptContext& context) {
  while (Test<kTest>(op.a, context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody<kList, kRun>(op.d, context))) break;
  }
}

// The same, testing after the body.
template <LoweredOp::Test kTest>
void RunDoWhile(const LoweredOp& op, CScriptContext& context) {
  for (;;) {
    RunTimeLimit::Turn();
    const BodyExit exit = RunBody(op.d, context);
    if (EndsLoop(exit)) break;
    if (exit == BodyExit::kContinue) continue;
    if (!Test<kTest>(op.a, context)) break;
  }
}

// a: the collection, d: the body (its variables go in a frame above the turn's);
// op.name: the loop variable. kList: the body is a block without a frame (RunBody).
template <bool kList>
void RunEach(const LoweredOp& op, CScriptContext& context) {
  if (!op.a) return;
  NodeValue value = op.a->eval(*op.a, context);
  WalkEach(context, value, op.name, [&] { return EndsLoop(RunBody<kList>(op.d, context)); });
}

// The block a select picked: run, or in tail form (kTail) its value given; a tail
// select's blocks are never null.
template <bool kTail>
using CaseResult = std::conditional_t<kTail, NodeValue, void>;

template <bool kTail>
VY_ALWAYS_INLINE inline CaseResult<kTail> EnterCase(const LoweredOp* block, CScriptContext& context) {
  if constexpr (kTail) {
    return block->eval(*block, context);
  } else if (block) {
    block->run(*block, context);
  }
}

// The first case whose value "==" the subject runs its block, else the else block.
// list: the cases (a: value, b: block); c: the else block.
bool Matches(const _vm_data& subject, const LoweredOp& value, CScriptContext& context) {
  _vm_data plain;
  if (value.eval == ConstantValue) [[likely]] {
    plain = value.constant;
  } else if (!value.plain || !value.plain(value, context, plain)) {
    return IsTrue(EvaluateOperator(subject, value.eval(value, context), OP_EQ));
  }
  if (subject.type == VT_INT && plain.type == VT_INT) [[likely]] return subject.i == plain.i;
  return IsTrue(EvaluateOperator(subject, plain, OP_EQ));
}

template <bool kTail>
CaseResult<kTail> RunCases(const LoweredOp& op, CScriptContext& context, const _vm_data& subject) {
  for (int32_t i = 0; i < op.count; ++i) {
    const LoweredOp& entry = *op.list[i];
    if (Matches(subject, *entry.a, context)) return EnterCase<kTail>(entry.b, context);
  }
  return EnterCase<kTail>(op.c, context);
}

template <bool kTail>
CaseResult<kTail> RunSelect(const LoweredOp& op, CScriptContext& context) {
  _vm_data plain;
  if (op.a->plain && op.a->plain(*op.a, context, plain)) [[likely]] return RunCases<kTail>(op, context, plain);
  const NodeValue subject = op.a->eval(*op.a, context);
  return RunCases<kTail>(op, context, subject);
}

void RunGuardedBlock(const void* block, CScriptContext& context) {
  const auto* op = static_cast<const LoweredOp*>(block);
  if (op) op->run(*op, context);
}

// The catch block (op.b of a try), framed when it declares: the caught value is its
// first variable (op.name), a copy, so that the value itself goes after the frame's
// variables as the tree lets it go.
void RunCatch(const LoweredOp& op, CScriptContext& context, const NodeValue& caught) {
  if (!op.framed) {
    RunList(op, context);
    return;
  }
  ScriptFrame frame(context);
  VariableStack& variables = context.Variables();
  variables.PushPlain(op.name, VmNull());
  variables.Store(variables.GetCount() - 1, caught);
  RunList(op, context);
}

// The guarded block runs lowered, so a throw raised in it, or handed back pending by a
// call (PassThrows), is caught without unwinding; the catch block (op.b) binds the
// caught value as the tree does. A catch block not lowered (op.b null) runs on the tree.
void RunTry(const LoweredOp& op, CScriptContext& context) {
  NodeValue caught(VmNull());
  if (!RunGuarded(RunGuardedBlock, op.a, context, caught)) return;
  // Outside the handlers, so errors of the catch block are not caught here.
  if (op.b) return RunCatch(*op.b, context, caught);
  if (const CMetaFrame* handler = static_cast<const CMetaTry*>(op.node)->GetCatchBlock()) {
    handler->Invoke(context, std::move(caught));
  }
}

// Int cases (op.d), in a table by value (kSparse false) or by place (int_cases): an int
// subject equals an int case value exactly when the two ints are the same, and reading
// a constant has no effect, so its case is looked up; any other subject tries the cases
// in order.
template <bool kSparse, bool kTail>
VY_ALWAYS_INLINE inline CaseResult<kTail> RunIntCase(const LoweredOp& op, CScriptContext& context,
                                                     int32_t value) {
  const LoweredOp& table = *op.d;
  const LoweredOp* entry;
  if constexpr (kSparse) {
    entry = int_cases::Find(table.list, table.count, value);
  } else {
    const uint32_t at = static_cast<uint32_t>(value) - static_cast<uint32_t>(table.constant.i);
    entry = at < static_cast<uint32_t>(table.count) ? table.list[at] : nullptr;
  }
  return EnterCase<kTail>(entry ? entry->b : op.c, context);
}

// kVariable: the subject is a variable, whose int is read in place.
template <bool kSparse, bool kVariable, bool kTail>
CaseResult<kTail> RunSelectInts(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    const _vm_data* subject = VariableRecord(*op.a, context);
    if (subject && subject->type == VT_INT) [[likely]] return RunIntCase<kSparse, kTail>(op, context, subject->i);
  }
  _vm_data plain;
  if (!op.a->plain || !op.a->plain(*op.a, context, plain)) [[unlikely]] {
    const NodeValue subject = op.a->eval(*op.a, context);
    return RunCases<kTail>(op, context, subject);
  }
  if (plain.type != VT_INT) [[unlikely]] return RunCases<kTail>(op, context, plain);
  return RunIntCase<kSparse, kTail>(op, context, plain.i);
}

// Text cases (op.d): a string subject equals a text constant exactly when their bytes are
// the same, and reading a constant has no effect, so its case is looked up by the text;
// any other subject tries the cases in order.
template <bool kTail>
VY_ALWAYS_INLINE inline CaseResult<kTail> RunTextCase(const LoweredOp& op, CScriptContext& context,
                                                      const char* text) {
  const LoweredOp& table = *op.d;
  const LoweredOp* entry = text_cases::Find(table.list, static_cast<uint32_t>(table.count - 1), text);
  return EnterCase<kTail>(entry ? entry->b : op.c, context);
}

// kVariable: the subject is a variable, whose string is read in place: finding the case
// runs nothing, and the block runs after the text is no longer read.
template <bool kVariable, bool kTail>
CaseResult<kTail> RunSelectText(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    const _vm_data* subject = VariableRecord(*op.a, context);
    if (subject && subject->type == VT_STRING) [[likely]] return RunTextCase<kTail>(op, context, TextOf(subject->s));
  }
  _vm_data plain;
  if (op.a->plain && op.a->plain(*op.a, context, plain)) [[likely]] {
    if (plain.type == VT_STRING) [[likely]] return RunTextCase<kTail>(op, context, TextOf(plain.s));
    return RunCases<kTail>(op, context, plain);
  }
  const NodeValue subject = op.a->eval(*op.a, context);
  if (subject.type == VT_STRING) return RunTextCase<kTail>(op, context, TextOf(subject.s));
  return RunCases<kTail>(op, context, subject);
}

void RunJump(const LoweredOp& op, CScriptContext& context) {
  if (op.code == CF_BREAK || op.code == CF_CONTINUE) return context.RaiseJump(op.code);
  context.RaiseFlow(op.code, Value(op.a, context));
}

// ---- a function's body in tail form

// A flow the value left pending (the error of a "delete") gives way to the return, as
// when the return raises its own.
[[gnu::cold, gnu::noinline]] void RaiseReturn(CScriptContext& context, NodeValue& value) noexcept {
  context.RaiseFlow(CF_RETURN, std::move(value));
}

NodeValue TailReturnValue(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = Value(op.a, context);
  if (context.PendingFlow()) [[unlikely]] RaiseReturn(context, value);
  return value;
}

// A value with a plain face (kPlain, see PlainOf) is made without any effect, so no flow
// can be left for the return to override; one of another kind is made as any value is.
template <LoweredOp::Plain kPlain>
NodeValue TailReturnPlain(const LoweredOp& op, CScriptContext& context) {
  _vm_data plain;
  if (PlainOf<kPlain>(*op.a, context, plain)) [[likely]] return NodeValue(plain);
  return TailReturnValue(op, context);
}

// Tail operations are never null (the lowering stands a null constant in for none),
// so each passes the call on to the next.
template <LoweredOp::Test kTest>
NodeValue TailIfValue(const LoweredOp& op, CScriptContext& context) {
  if (Test<kTest>(op.a, context)) return op.b->eval(*op.b, context);
  // The statements after the `if` stop at a flow the condition left, as a block's do.
  if (op.code == 1 && context.PendingFlow()) [[unlikely]] return NullValue();
  return op.c->eval(*op.c, context);
}

template <LoweredOp::Test kTest>
NodeValue TailElseIfValue(const LoweredOp& op, CScriptContext& context);

template <LoweredOp::Test kTest>
bool IsTailIf(const LoweredOp& op) {
  return op.eval == &TailIfValue<kTest> || op.eval == &TailElseIfValue<kTest>;
}

// A tail `if` whose else is a tail `if` of the same kind, as an "else if" chain has, walks
// the links in one loop; the lowering picks it, so a lone `if` pays nothing for it.
template <LoweredOp::Test kTest>
NodeValue TailElseIfValue(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp* at = &op;
  while (!Test<kTest>(at->a, context)) {
    if (at->code == 1 && context.PendingFlow()) [[unlikely]] return NullValue();
    at = at->c;
    if (!IsTailIf<kTest>(*at)) return at->eval(*at, context);
  }
  return at->b->eval(*at->b, context);
}

VY_ALWAYS_INLINE inline NodeValue TailStatements(const LoweredOp& op, CScriptContext& context) {
  if (!RunList(op, context)) [[unlikely]] return NullValue();
  return op.d->eval(*op.d, context);
}

NodeValue TailBlockValue(const LoweredOp& op, CScriptContext& context) { return TailStatements(op, context); }

// TailBlockValue for a body of kCount statements before its last, as most are: no loop
// to keep in registers across them.
template <int32_t kCount>
NodeValue TailFewValue(const LoweredOp& op, CScriptContext& context) {
  for (int32_t i = 0; i < kCount; ++i) {
    const LoweredOp& statement = *op.list[i];
    statement.run(statement, context);
    if (context.PendingFlow() && !statement.declares) [[unlikely]] return NullValue();
  }
  return op.d->eval(*op.d, context);
}

// The frame's variables that hold references are released with the return raised, as
// a return statement leaves them: a "delete" they run finds the call returning.
NodeValue TailFramedValue(const LoweredOp& op, CScriptContext& context) {
  ScriptFrame frame(context);
  NodeValue value = TailStatements(op, context);
  if (!context.Variables().PlainFrom(frame.GetFirstSlot()) && !context.PendingFlow()) [[unlikely]] {
    context.RaiseFlow(CF_RETURN, std::move(value));
  }
  return value;
}

NodeValue TailUnlessFlowValue(const LoweredOp& op, CScriptContext& context) {
  if (context.PendingFlow()) [[unlikely]] return NullValue();
  return op.a->eval(*op.a, context);
}

NodeValue TailRunValue(const LoweredOp& op, CScriptContext& context) {
  op.a->run(*op.a, context);
  return NullValue();
}

// ---- throws handed back by calls (PassThrows)

// The value a passing call gives when a throw left its callee and is pending: the
// statement that holds the call stops, as it would when the throw unwound it.
VY_ALWAYS_INLINE inline bool Passed(const NodeValue& value, const CScriptContext& context) {
  return value.type == VT_NONE && context.PendingFlow();
}

// An operator's error comes back pending as a throw that left a call does.
[[gnu::cold, gnu::noinline]] NodeValue RaiseOperatorError(CScriptContext& context, const char* fault) {
  context.RaiseOperatorError(fault);
  return NodeValue(MakeVm(VT_NONE));
}

// As Apply, an operator's error left pending for the statement to stop at.
VY_ALWAYS_INLINE inline NodeValue ApplyOrRaise(const _vm_data& left, const _vm_data& right, int32_t code,
                                               CScriptContext& context) {
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, code, out)) [[likely]] return NodeValue(out);
  } else if (ComputeDoubles(left, right, code, out)) {
    return NodeValue(out);
  }
  const char* fault = nullptr;
  NodeValue value = EvaluateOperatorOrFault(left, right, code, fault);
  if (fault) [[unlikely]] return RaiseOperatorError(context, fault);
  return value;
}

// A division or remainder whose divisor may be zero: its error is common enough
// that statements take it pending rather than unwind.
bool MayDivideByZero(const LoweredOp& op) {
  if (op.code != OP_DIV && op.code != OP_MOD) return false;
  if (!op.node || (op.node->GetMetaType() != MT_EXPR_COMPUTE && op.node->GetMetaType() != MT_EXPR_COMPARE)) {
    return false;
  }
  return !IsIntConstant(op.b) || op.b->constant.i == 0;
}

// An operator with a passing call among its operands passes the throw on at once,
// so that nothing after the call runs. Two ints are no passed throw. kIntRight: the
// right operand is an int constant (op.b), read in place, as "f(i) % 13" has it.
template <int32_t kCode, bool kIntRight = false>
NodeValue PassingBinaryValue(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kIntRight) {
    NodeValue left = op.a->eval(*op.a, context);
    const _vm_data& right = op.b->constant;
    _vm_data out;
    if (left.type == VT_INT && ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return NodeValue(out);
    if (Passed(left, context)) [[unlikely]] return left;
    return ApplyOrRaise(left, right, CodeOf<kCode>(op), context);
  }
  // A left operand read as a plain record, as "s + f(i)" reads s, holds no reference:
  // nothing to make, keep or give back while the call runs.
  _vm_data plain;
  const bool read = IsVariable(op.a) ? VariablePlain(*op.a, context, plain)
                                     : op.a && op.a->plain && op.a->plain(*op.a, context, plain);
  if (read) [[likely]] {
    NodeValue right = op.b->eval(*op.b, context);
    _vm_data out;
    if (plain.type == VT_INT && right.type == VT_INT && ComputeInt(plain.i, right.i, CodeOf<kCode>(op), out))
        [[likely]] {
      return NodeValue(out);
    }
    if (Passed(right, context)) [[unlikely]] return right;
    return ApplyOrRaise(plain, right, CodeOf<kCode>(op), context);
  }
  NodeValue left = Value(op.a, context);
  if (Passed(left, context)) [[unlikely]] return left;
  NodeValue right = op.b->eval(*op.b, context);
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    _vm_data out;
    if (ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return NodeValue(out);
  }
  if (Passed(right, context)) [[unlikely]] return right;
  return ApplyOrRaise(left, right, CodeOf<kCode>(op), context);
}

void PassingStore(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  if (Passed(value, context)) [[unlikely]] return;
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) StoreMade(context.Variables(), slot, value);
}

void PassingJump(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  if (Passed(value, context)) [[unlikely]] return;
  context.RaiseFlow(op.code, std::move(value));
}

// The passing returns of a value that keeps its int face (operators with no call under
// them, a division among them): the int is taken without a record, and only a miss (a
// zero divisor, another kind) takes the passing path.
void PassingJumpInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(*op.a, context);
  if (value == kNotInt) [[unlikely]] return PassingJump(op, context);
  context.RaiseFlow(op.code, NodeValue(VmInt(static_cast<int32_t>(value))));
}

// A passed throw goes on (the value is then of no account); any other flow gives way
// to the return, as in TailReturnValue.
NodeValue PassingTailReturnValue(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  if (context.PendingFlow() && value.type != VT_NONE) [[unlikely]] RaiseReturn(context, value);
  return value;
}

NodeValue PassingTailReturnInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(*op.a, context);
  if (value != kNotInt) [[likely]] return NodeValue(VmInt(static_cast<int32_t>(value)));
  return PassingTailReturnValue(op, context);
}

// Turns a call entered directly into one that hands a throw back; false for any other
// operation.
bool PassingCall(LoweredOp& op) {
  if (op.callee && op.count >= 0 && op.count <= kMaxStackArguments && op.eval == ModuleEntry<false>(op)) {
    op.eval = ModuleEntry<true>(op);
    return true;
  }
  static constexpr LoweredOp::Eval kNamed[] = {CallNamedLibrary<0>, CallNamedLibrary<1>, CallNamedLibrary<2>,
                                               CallNamedLibrary<3>, CallNamedLibrary<4>};
  static constexpr LoweredOp::Eval kNamedPassing[] = {CallNamedLibrary<0, true>, CallNamedLibrary<1, true>,
                                                      CallNamedLibrary<2, true>, CallNamedLibrary<3, true>,
                                                      CallNamedLibrary<4, true>};
  static constexpr LoweredOp::Run kRunNamedPassing[] = {RunNamedLibrary<0, true>, RunNamedLibrary<1, true>,
                                                        RunNamedLibrary<2, true>, RunNamedLibrary<3, true>,
                                                        RunNamedLibrary<4, true>};
  for (size_t i = 0; i < std::size(kNamed); ++i) {
    if (op.eval != kNamed[i]) continue;
    op.eval = kNamedPassing[i];
    op.run = kRunNamedPassing[i];
    return true;
  }
  if (op.callee && EntersWithDefaults(*op.callee, op) && op.eval == DefaultsEntry<false>(op)) {
    op.eval = DefaultsEntry<true>(op);
    return true;
  }
  if (op.site && op.eval == MethodEntry<false>(op).eval) {
    const MethodEntries passing = MethodEntry<true>(op);
    op.eval = passing.eval;
    op.run = passing.run;
    return true;
  }
  return false;
}

// Makes the calls that value's own evaluation ends with hand a throw back, through
// the operators over them; true when it did, and value then gives a passed throw on.
// Operators nested deeper than this keep their own form, and the calls under them unwind:
// each passing operator is a machine frame of its own, and a call deep in a long
// expression must still meet the stack's limit at its entry before the operators exhaust it.
constexpr int32_t kMaxPassingDepth = 8;

bool PassingValue(const LoweredOp* value, int32_t depth = 0) {
  if (!value || depth > kMaxPassingDepth) return false;
  auto& op = const_cast<LoweredOp&>(*value);
  if (PassingCall(op)) return true;
  const int32_t type = op.node ? op.node->GetMetaType() : 0;
  if (type != MT_EXPR_COMPUTE && type != MT_EXPR_COMPARE) return false;
  // The operators with operands the calls' values go through unseen: not "&&", "||"
  // and text chains.
  if (op.code == OP_AND || op.code == OP_OR || op.list || !op.b) return false;
  const bool left = PassingValue(op.a, depth + 1);
  const bool right = PassingValue(op.b, depth + 1);
  if (!left && !right && !MayDivideByZero(op)) return false;
  const bool intRight = !right && IsIntConstant(op.b);
  if (!WithIntOperator(op.code, [&]<int32_t kCode>() {
        op.eval = intRight ? PassingBinaryValue<kCode, true> : PassingBinaryValue<kCode>;
      })) {
    op.eval = intRight ? PassingBinaryValue<kAnyCode, true> : PassingBinaryValue<kAnyCode>;
  }
  op.test = TruthOfValue;
  op.plain = nullptr;
  // An int face stays: it is made only for operators with no effect under them, and
  // gives no int, with nothing done, where the operator would fail.
  return true;
}

}  // namespace

void Complete(LoweredOp& op) {
  if (!op.eval) op.eval = DropThenNull;
  if (!op.run) op.run = EvalDropped;
  if (!op.test) op.test = TruthOfValue;
}

void OnTree(LoweredOp& op) {
  op.eval = TreeValue;
  op.run = TreeStatement;
}

void Constant(LoweredOp& op) {
  op.eval = ConstantValue;
  op.plain = ConstantPlain;
  op.test = ConstantTruth;
  op.run = Nothing;
  if (op.constant.type == VT_INT) op.integer = ConstantInt;
}

void Text(LoweredOp& op) {
  op.eval = TextValue;
  op.run = Nothing;
}

void Variable(LoweredOp& op) {
  op.eval = VariableValue;
  op.test = VariableTruth;
  op.plain = VariablePlain;
  op.integer = VariableInt;
}

void Binary(LoweredOp& op) {
  if (op.code == OP_EQ && SetNullComparison<OP_EQ>(op)) return;
  if (op.code == OP_NE && SetNullComparison<OP_NE>(op)) return;
  Operands operands = Operands::kAny;
  if (IsVariable(op.a) && IsIntConstant(op.b)) {
    operands = Operands::kVariableWithInt;
    op.constant = op.b->constant;
    op.slot = op.a->slot;
  } else if (IsVariable(op.a) && IsDoubleConstant(op.b)) {
    operands = Operands::kVariableWithDouble;
    op.constant = op.b->constant;
    op.slot = op.a->slot;
  } else if (IsVariable(op.a) && IsVariable(op.b)) {
    operands = Operands::kTwoVariables;
    op.slot = op.a->slot;
  } else if (op.a && op.a->eval == ReadOwnProp && IsVariable(op.b)) {
    operands = Operands::kMemberWithVariable;
  } else if (IsVariable(op.a) && IsText(op.b) && op.code >= OP_LT && op.code <= OP_NE) {
    operands = Operands::kVariableWithText;
    op.slot = op.a->slot;
    op.constant = VmString(op.b->string);
    op.text = TextOf(op.b->string);
  } else if (op.a && op.a->plain == HeldElementPlain<VariableRecord, false> && IsVariable(op.b)) {
    operands = Operands::kElementWithVariable;
  } else if (op.a && op.a->plain == HeldElementPlain<VariableRecord, true> && IsVariable(op.b)) {
    operands = Operands::kVariableElementWithVariable;
  } else if (op.a && IsHeldElement(*op.a) && IsText(op.b) && op.code >= OP_LT && op.code <= OP_NE) {
    operands = op.a->plain == HeldElementPlain<VariableRecord, true> ? Operands::kVariableElementWithText
                                                                      : Operands::kElementWithText;
    op.constant = VmString(op.b->string);
  } else if (op.a && IsHeldElement(*op.a) && op.b && IsHeldElement(*op.b)) {
    operands = Operands::kTwoElements;
  } else if (op.a && op.a->plain && IsIntConstant(op.b)) {
    operands = Operands::kPlainWithInt;
    op.constant = op.b->constant;
  } else if (op.a && op.a->plain && IsDoubleConstant(op.b)) {
    operands = Operands::kPlainWithDouble;
    op.constant = op.b->constant;
  } else if (IsVariable(op.a) && op.b->plain) {
    operands = Operands::kVariableWithPlain;
  } else if (op.a && op.a->plain && IsVariable(op.b)) {
    operands = Operands::kPlainWithVariable;
  } else if (!op.a && (op.code == OP_NOT || op.code == OP_BITNOT) && op.b->plain) {
    op.eval = UnaryValue;
    op.test = UnaryTruth;
    op.plain = UnaryPlain;
    return SetInt(op);
  }
  const bool known = WithIntOperator(op.code, [&]<int32_t kCode>() {
    if (operands == Operands::kPlainWithInt) return SetPlainWithInt<kCode>(op);
    SetBinary<kCode>(op, operands);
  });
  if (!known) SetBinary<kAnyCode>(op, operands == Operands::kPlainWithInt ? Operands::kAny : operands);
  SetInt(op);
}

void TextJoin(LoweredOp& op) {
  op.eval = TextJoinValue;
  // The value is a new string, never a plain record.
  op.plain = nullptr;
  op.integer = nullptr;
  op.test = nullptr;
}

void Logical(LoweredOp& op) {
  const bool isAnd = op.code == OP_AND;
  op.eval = isAnd ? AndValue : OrValue;
  if (!op.a) return;
  WithInlineTest(op.a, [&]<LoweredOp::Test kLeft>() {
    op.test = isAnd ? LogicalTruth<true, kLeft> : LogicalTruth<false, kLeft>;
  });
  if (op.a->plain && op.b->plain) op.plain = isAnd ? LogicalPlain<true> : LogicalPlain<false>;
}

bool IsLogical(const LoweredOp& op, bool isAnd) { return op.eval == (isAnd ? AndValue : OrValue); }

void LogicalChain(LoweredOp& op) { op.test = op.code == OP_AND ? LogicalChainTruth<true> : LogicalChainTruth<false>; }

void Question(LoweredOp& op) {
  op.eval = QuestionValue;
  if (op.a->plain) op.plain = QuestionPlain;
  if (op.plain && op.a->integer && op.b->integer && op.c->integer) op.integer = QuestionInt;
}

void Cast(LoweredOp& op) { op.eval = CastOf; }

void Assign(LoweredOp& op) {
  op.run = Store;
  // An element is stored with its count taken in place, never through a plain copy.
  if (op.a && op.a->plain) {
    WithInlinePlain<false>(*op.a, [&]<LoweredOp::Plain kPlain>() { op.run = StorePlain<kPlain>; });
  }
  if (PrefersInt(op.a)) op.run = StoreInt;
  if (IsVariable(op.a)) op.run = StoreVariable;
  if (op.a && op.a->plain == HeldElementPlain<VariableRecord, false>) {
    op.run = StoreHeldElement<false>;
    // An index worked out by an operator on a variable, as "a[i % 10]" has, inline.
    const auto pick = [&]<LoweredOp::Plain kIndex>() { op.run = StoreHeldElement<false, kIndex>; };
    VisitPlainOperators(op.a->b->plain, pick, std::integer_sequence<int32_t, OP_ADD, OP_SUB, OP_MOD>());
  }
  if (op.a && op.a->plain == HeldElementPlain<VariableRecord, true>) op.run = StoreHeldElement<true>;
  const LoweredOp* value = op.a;
  // An update of the variable itself by an operator (never "&&" or "||").
  const bool updates = value && value->eval != AndValue && value->eval != OrValue && value->b &&
                       IsVariable(value->a) && value->a->slot.name == op.slot.name && value->code != 0 &&
                       value->node && (value->node->GetMetaType() == MT_EXPR_COMPUTE);
  if (updates) {
    const bool known = WithIntOperator(value->code, [&]<int32_t kCode>() { SetUpdate<kCode>(op); });
    if (!known) SetUpdate<kAnyCode>(op);
  }
  op.eval = DropThenNull;
}

void ModuleCall(LoweredOp& op) {
  op.eval = CallModule;
  if (EntersWithDefaults(*op.callee, op)) op.eval = DefaultsEntry<false>(op);
  if (!EntersWith(*op.callee, op)) return;
  op.eval = ModuleEntry<false>(op);
}

void NativeCall(LoweredOp& op) { op.eval = std::strcmp(op.text, "echo") == 0 ? CallEcho : CallNative; }
void NewInstance(LoweredOp& op, const ObjectPlan* plan) {
  op.eval = NewObject;
  // A class planned afresh later is checked again by each new.
  if (!plan || plan->entered < 0 || op.count < 1 || op.count > kFewStackArguments + 1) return;
  WithCode(op.count - 1, std::make_integer_sequence<int32_t, kFewStackArguments + 1>(),
           [&]<int32_t kCount>() { op.eval = NewEntered<kCount>; });
}

bool IsConstant(const LoweredOp& op) { return op.eval == ConstantValue && !HoldsReference(op.constant); }

void ObjectCall(LoweredOp& op) {
  const bool few = op.count >= 0 && op.count <= kFewStackArguments;
  const MethodEntries entries = MethodEntry<false>(op);
  op.eval = entries.eval;
  op.run = entries.run;
  const bool plain = std::all_of(op.list, op.list + op.count, [](const LoweredOp* argument) {
    return argument->plain || argument->string;
  });
  if (few && plain) op.code = kPlainArguments;
  // A bare name that the function does not declare may name a library object.
  if (!few || op.self || !IsVariable(op.a) || op.a->slot.depth != VariablePlace::kByName) return;
  static constexpr LoweredOp::Eval kNamed[] = {CallNamedLibrary<0>, CallNamedLibrary<1>, CallNamedLibrary<2>,
                                               CallNamedLibrary<3>, CallNamedLibrary<4>};
  static constexpr LoweredOp::Run kRunNamed[] = {RunNamedLibrary<0>, RunNamedLibrary<1>, RunNamedLibrary<2>,
                                                 RunNamedLibrary<3>, RunNamedLibrary<4>};
  op.eval = kNamed[op.count];
  op.run = kRunNamed[op.count];
}

void GetProp(LoweredOp& op) {
  op.eval = ReadProp;
  if (!op.self && IsVariable(op.a)) {
    op.eval = ReadFoundProp<HeldMember>;
    op.plain = FoundMemberPlain<HeldMember>;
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
  return x->plain && x->plain == y->plain && x->eval == y->eval && !x->list && !y->list &&
         x->constant.type == y->constant.type && x->constant.raw == y->constant.raw && x->code == y->code &&
         x->name == y->name && x->self == y->self && x->owner == y->owner && x->level == y->level &&
         x->place == y->place && x->string == y->string && SameReading(x->a, y->a) && SameReading(x->b, y->b) &&
         SameReading(x->c, y->c) && SameReading(x->d, y->d);
}

// An update of the element itself by an operator (never "&&" or "||") on a plain
// operand; read, the element has the plain face element.
bool UpdatesElement(const LoweredOp& op, LoweredOp::Plain element) {
  const LoweredOp* value = op.c;
  return value->eval != AndValue && value->eval != OrValue && value->code != 0 && value->b && value->b->plain &&
         value->node && value->node->GetMetaType() == MT_EXPR_COMPUTE && value->a && value->a->plain == element &&
         SameReading(value->a->a, op.a) && SameReading(value->a->b, op.b);
}

template <RecordOf kRecord, bool kVariableIndex>
void SetElementUpdate(LoweredOp& op) {
  switch (op.c->code) {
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
  if (IsVariable(op.c)) return pick.template operator()<VariablePlain, VariableRecord>();
  if (op.c->plain == HeldElementPlain<VariableRecord, true>) {
    return pick.template operator()<HeldElementPlain<VariableRecord, true>, RowElementRecord<VariableRecord, true>>();
  }
  if (op.c->plain == HeldElementPlain<VariableRecord, false>) {
    return pick.template operator()<HeldElementPlain<VariableRecord, false>, RowElementRecord<VariableRecord, false>>();
  }
  pick.template operator()<AnyPlain>();
}

void ArraySet(LoweredOp& op) {
  op.run = IsTextChain(op.b) ? WriteChainElement : WriteElement;
  if (!op.b || !op.b->plain || !op.c) return;
  const bool variable = IsVariable(op.b);
  WithRecord(op.a, [&]<RecordOf kRecord>() {
    if (op.c->plain) SetElementWrite<kRecord>(op, variable);
    if (!UpdatesElement(op, variable ? HeldElementPlain<kRecord, true> : HeldElementPlain<kRecord, false>)) return;
    variable ? SetElementUpdate<kRecord, true>(op) : SetElementUpdate<kRecord, false>(op);
  });
}

void Block(LoweredOp& op) { op.run = op.framed ? RunFramed : RunStatements; }

void Declare(LoweredOp& op) {
  op.declares = true;
  op.run = RunDeclare;
  if (op.a && !op.a->plain) op.run = RunDeclareMade;
  if (!PlainAvoids(op.a, op.name)) return;
  if (op.a->plain == ConstantPlain) {
    op.run = RunDeclarePlain<ConstantPlain>;
    return;
  }
  WithInlinePlain(*op.a, [&]<LoweredOp::Plain kPlain>() { op.run = RunDeclarePlain<kPlain>; });
}

void If(LoweredOp& op) {
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunsList(op.b) ? RunIf<kTest, true> : RunIf<kTest, false>; });
  WithIntComparisonTest(op.a, [&]<LoweredOp::Test kTest>() {
    op.run = RunsList(op.b) ? RunIf<kTest, true> : RunIf<kTest, false>;
  });
  const bool jumps = op.b && op.b->run == RunJump && (op.b->code == CF_BREAK || op.b->code == CF_CONTINUE);
  if (!jumps) return;
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunIfJump<kTest>; });
  WithIntComparisonTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunIfJump<kTest>; });
}

void For(LoweredOp& op) {
  WithInlineTest(op.b, [&]<LoweredOp::Test kTest>() {
    WithInlineStep(op.c, [&]<LoweredOp::Run kStep>() {
      op.run = RunsList(op.d) ? RunFor<kTest, kStep, true> : RunFor<kTest, kStep, false>;
    });
  });
}

void While(LoweredOp& op) {
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() {
    if (op.code == 1) {
      op.run = RunDoWhile<kTest>;
    } else {
      if (RunsList(op.d)) return void(op.run = RunWhile<kTest, true>);
      // A body of one count step, as "while (a[i] < p) i++; end" has, runs inline.
      WithInlineStep(op.d, [&]<LoweredOp::Run kStep>() { op.run = RunWhile<kTest, false, kStep>; });
    }
  });
  if (op.code != 1 && RunsList(op.d)) {
    WithIntComparisonTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunWhile<kTest, true>; });
  }
}

void Each(LoweredOp& op) { op.run = RunsList(op.d) ? RunEach<true> : RunEach<false>; }

void Jump(LoweredOp& op) { op.run = RunJump; }

// The select's runner for its cases' kind: run (kTail false, into op.run) or in tail form.
template <bool kTail>
auto SelectFace(const LoweredOp& op) {
  const bool variable = IsVariable(op.a);
  if (!op.d) return &RunSelect<kTail>;
  if (op.d->code == kIntCases) return variable ? &RunSelectInts<true, true, kTail> : &RunSelectInts<true, false, kTail>;
  if (op.d->code != kTextCases) {
    return variable ? &RunSelectInts<false, true, kTail> : &RunSelectInts<false, false, kTail>;
  }
  return variable ? &RunSelectText<true, kTail> : &RunSelectText<false, kTail>;
}

void Select(LoweredOp& op) {
  op.run = SelectFace<false>(op);
}

bool IsIntConstant(const LoweredOp& op, int32_t& value) {
  if (!IsIntConstant(&op)) return false;
  value = op.constant.i;
  return true;
}

bool IsTextConstant(const LoweredOp& op, const char*& text) {
  if (!IsText(&op)) return false;
  text = TextOf(op.string);
  return true;
}

void Try(LoweredOp& op) { op.run = RunTry; }

void Catch(LoweredOp& op) { op.run = RunStatements; }

void PassThrows(LoweredOp& op) {
  if (PassingCall(op)) return;
  if (op.run == RunJump && op.code == CF_RETURN) {
    if (PassingValue(op.a)) op.run = op.a->integer ? PassingJumpInt : PassingJump;
  } else if (op.eval == TailReturnValue) {
    if (PassingValue(op.a)) op.eval = op.a->integer ? PassingTailReturnInt : PassingTailReturnValue;
  } else if (op.node && op.node->GetMetaType() == MT_EXPR_ASSIGN_LOCAL) {
    // A value with an int face has no call under it: its store keeps the form chosen for
    // it, and a division's error there unwinds.
    if (op.a && !op.a->integer && PassingValue(op.a)) op.run = PassingStore;
  }
}

void TailReturn(LoweredOp& op) {
  op.eval = TailReturnValue;
  // A division's error is left pending by its value face alone (PassThrows).
  if (op.a && op.a->plain && !MayDivideByZero(*op.a)) WithInlinePlain(*op.a, [&]<LoweredOp::Plain kPlain>() { op.eval = TailReturnPlain<kPlain>; });
}

void TailIf(LoweredOp& op) {
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() {
    op.eval = IsTailIf<kTest>(*op.c) ? TailElseIfValue<kTest> : TailIfValue<kTest>;
  });
}

void TailBlock(LoweredOp& op) {
  static constexpr LoweredOp::Eval kFew[] = {TailBlockValue, TailFewValue<1>, TailFewValue<2>, TailFewValue<3>};
  op.eval = op.framed ? TailFramedValue : op.count < 4 ? kFew[op.count] : TailBlockValue;
}

void TailRun(LoweredOp& op) { op.eval = TailRunValue; }

void TailSelect(LoweredOp& op) { op.eval = SelectFace<true>(op); }

void TailUnlessFlow(LoweredOp& op) { op.eval = TailUnlessFlowValue; }


bool GivesNull(const LoweredOp& op) { return op.eval == DropThenNull; }

bool ReadsOnly(const LoweredOp& op) {
  return op.eval == ConstantValue || op.eval == TextValue || op.eval == VariableValue ||
         op.eval == ReadOwnProp;
}

}  // namespace lowered
