// Int faces and the updates of a variable by an operator: the statements run them in
// line and the other areas pick them (lowered_assignment.cpp makes the rest).
#pragma once

#include "script/runtime/lowered_operator_faces.h"

namespace lowered::faces {

// A made value goes into a slot that holds no reference with the reference it carries:
// nothing to count or give back.
VY_ALWAYS_INLINE inline void StoreMade(VariableStack& variables, int32_t slot, NodeValue& value) {
  if (!HoldsReference(variables.ValueAt(slot))) [[likely]] return variables.Adopt(slot, value.Detach());
  variables.Replace(slot, value.Detach());
}

// The right operand of "s = s + x" read without any effect: a text constant (the module
// holds it), a variable, a plain value; false when it is none of these.
inline bool ReadWithoutEffect(const LoweredOp& right, CScriptContext& context, _vm_data& out) {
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

// "s = s + x" on a string variable: with x read without effect and not an object (whose
// text form may run code), x's text goes onto the end of the variable's own string when
// the variable holds its only reference and the room takes it, else the variable gets a
// new string with room to grow, so that a text built by appending costs time linear in
// its length; any other x takes the general append (AppendToVariable). False, with
// nothing done, when the update is no append.
[[gnu::noinline]] inline bool AppendText(const LoweredOp& op, CScriptContext& context, int32_t slot) {
  const LoweredOp& value = *op.a;
  VariableStack& variables = context.Variables();
  const _vm_data current = variables.ValueAt(slot);
  if (value.code != OP_ADD || current.type != VT_STRING) return false;
  _vm_data operand;
  if (!current.s || !ReadWithoutEffect(*value.b, context, operand) || operand.type == VT_OBJECT) {
    return Appends(op) && AppendToVariable<false>(op, context);
  }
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
inline bool DoubleConstantPlain(const LoweredOp& op, CScriptContext&, _vm_data& out) {
  out = VmDouble(op.constant.d);
  return true;
}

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


int64_t ConstantInt(const LoweredOp& op, CScriptContext& context);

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


// "c ? x : y" with an int condition and branches that give ints.
int64_t QuestionInt(const LoweredOp& op, CScriptContext& context);

// The int of an operation with an int face, unless it gave none before here (notInt).
VY_ALWAYS_INLINE inline int64_t TriedInt(const LoweredOp& op, CScriptContext& context) {
  if (op.notInt.load(std::memory_order_relaxed)) [[unlikely]] return kNotInt;
  const int64_t value = op.integer(op, context);
  if (value == kNotInt) [[unlikely]] op.notInt.store(true, std::memory_order_relaxed);
  return value;
}

// An operand read as a plain record through its int face when it gives one, else
// through its plain face.
inline bool IntPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int64_t value = TriedInt(op, context);
  if (value != kNotInt) [[likely]] {
    out = VmInt(static_cast<int32_t>(value));
    return true;
  }
  return op.plain(op, context, out);
}

// A condition's truth through its int face when it gives one, else through its test.
inline bool IntTest(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(op, context);
  if (value != kNotInt) [[likely]] return value != 0;
  return op.test(op, context);
}

// True when an int tree is read faster through its int faces.
bool PrefersInt(const LoweredOp* op);
// True when the int face is an IntComparison.
bool IsIntComparison(const LoweredOp* op);
// The int face of an operator whose operands all have one.
void SetInt(LoweredOp& op);

// Calls visit.operator()<kCode>() with code as a constant when it is one of kCodes.
template <int32_t... kCodes, class Visit>
void WithCode(int32_t code, std::integer_sequence<int32_t, kCodes...>, Visit&& visit) {
  [[maybe_unused]] const bool found = ((code == kCodes && (visit.template operator()<kCodes>(), true)) || ...);
}

template <bool kElements = true, class Visit>
void WithInlinePlain(const LoweredOp& operand, Visit&& visit);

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

// A number variable and a plain number operand: worked out and stored over the old
// record, which holds no reference. The operand is an int constant (kOperand is
// ConstantPlain; the constant copied to op.constant) or any plain operation. Finding
// the variable and reading the operand have no effect, so any other case starts over.
template <int32_t kCode, LoweredOp::Plain kOperand>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline void Update(const LoweredOp& op, CScriptContext& context) {
  _vm_data operand;
  if constexpr (kSameFace<kOperand, ConstantPlain>) {
    operand = VmInt(op.constant.i);
  } else if constexpr (kSameFace<kOperand, DoubleConstantPlain>) {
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

}  // namespace lowered::faces
