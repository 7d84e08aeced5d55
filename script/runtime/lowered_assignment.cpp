// The lowered stores to variables and the int faces of operators (the faces the
// statements run in line are in lowered_int_faces.h).
#include "script/runtime/lowered_ops.h"

#include "script/runtime/lowered_int_faces.h"

namespace lowered {

using namespace faces;

namespace {

// ---- assignment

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

}  // namespace

// ---- ints

int64_t faces::VariableInt(const LoweredOp& op, CScriptContext& context) { return IntOf<IntKind::kVariable>(op, context); }

int64_t faces::ConstantInt(const LoweredOp& op, CScriptContext&) { return op.constant.i; }

namespace {

// "!" and "~" on an int.
template <int32_t kCode, IntKind kOperand>
int64_t UnaryInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t operand = IntOf<kOperand>(*op.b, context);
  if (operand == kNotInt) [[unlikely]] return kNotInt;
  if constexpr (kCode == OP_NOT) return operand == 0 ? 1 : 0;
  return ~static_cast<int32_t>(operand);
}

}  // namespace

// "c ? x : y" with an int condition and branches that give ints.
int64_t faces::QuestionInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t condition = op.a->integer(*op.a, context);
  if (condition == kNotInt) [[unlikely]] return kNotInt;
  const LoweredOp& branch = condition != 0 ? *op.b : *op.C();
  return branch.integer(branch, context);
}

namespace {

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

// An operator with an int face, not itself a variable or a constant (whose own faces
// read as fast).
bool HasIntTree(const LoweredOp* op) { return op && op->integer && op->plain && !IsVariable(op) && !IsIntConstant(op); }

bool IsArithmetic(int32_t code) {
  return code == OP_ADD || code == OP_SUB || code == OP_MUL || code == OP_DIV || code == OP_MOD;
}

}  // namespace

// True when an int tree is read faster through its int faces: a tree of more operators
// than one passes ints between them without a record, each face with its operator built
// in. A lone operator on variables and constants is read as fast by the general faces
// the statements run in line, but for a comparison that works out its inner operator.
// Only the operator and its operands are looked at, so a long chain is not walked again
// at each of its operators.
bool faces::PrefersInt(const LoweredOp* op) {
  if (!HasIntTree(op)) return false;
  if (IsIntComparison(op)) return true;
  return HasIntTree(op->a) || HasIntTree(op->b) || (op->IsWide() && HasIntTree(op->C()));
}

namespace {

// "x = <int operators>": the int goes over the variable's record; any other value
// takes the plain store.
void StoreInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(*op.a, context);
  if (value == kNotInt) [[unlikely]] return StorePlain(op, context);
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] context.Variables().Store(slot, VmInt(static_cast<int32_t>(value)));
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

}  // namespace

// The int face of an operator whose operands all have one. A constant on the left is
// read through its face: folding leaves few.
void faces::SetInt(LoweredOp& op) {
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
bool faces::IsIntComparison(const LoweredOp* op) {
  const bool comparison = op->code >= OP_LT && op->code <= OP_NE;
  return comparison && op->a && IntKindOf(*op->a) == IntKind::kLeaf && IsArithmetic(op->a->code) &&
         (IsVariable(op->b) || IsIntConstant(op->b));
}

namespace {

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

// The run of an append (Appends) whose store of the chain's value is run.
LoweredOp::Run AppendingStoreOf(LoweredOp::Run run) {
  if (run == StoreInt) return AppendOr<false, StoreInt>;
  if (run == StorePlain<AnyPlain>) return AppendOr<false, StorePlain<AnyPlain>>;
  if (run == StorePlain<IntPlain>) return AppendOr<false, StorePlain<IntPlain>>;
  return AppendOr<false, Store>;
}

}  // namespace

bool UpdatesItself(const LoweredOp& op) {
  const LoweredOp* value = op.a;
  return value && value->code != OP_AND && value->code != OP_OR && value->code != 0 && value->b &&
         IsVariable(value->a) && value->a->slot.name == op.slot.name && value->node &&
         value->node->GetMetaType() == MT_EXPR_COMPUTE;
}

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
  if (UpdatesItself(op)) {
    // An append of one operand takes its way from the update's general case.
    const bool known = WithIntOperator(value->code, [&]<int32_t kCode>() { SetUpdate<kCode>(op); });
    if (!known) SetUpdate<kAnyCode>(op);
  } else if (Appends(op)) {
    op.run = AppendingStoreOf(op.run);
  }
  op.eval = DropThenNull;
}

}  // namespace lowered
