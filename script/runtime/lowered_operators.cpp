// The operations of the lowered form. Each does what its node's Execute does, with
// its operands run as lowered operations; the variants for operand kinds differ only
// in how fast they reach the same result, and fall back to the general operation
// whenever the kind does not hold (reading a variable or a constant has no effect).
// This file: values, operators, "&&", "||", "?:" and casts.
#include "script/runtime/lowered_ops.h"

#include "script/runtime/lowered_condition_faces.h"

namespace lowered {

using namespace faces;

namespace {

// ---- operators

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

}  // namespace

NodeValue faces::AndValue(const LoweredOp& op, CScriptContext& context) {
  if (!IsTrue(Value(op.a, context))) return NodeValue(VmBool(false));
  return Value(op.b, context);
}

NodeValue faces::OrValue(const LoweredOp& op, CScriptContext& context) {
  if (IsTrue(Value(op.a, context))) return NodeValue(VmBool(true));
  return Value(op.b, context);
}

namespace {

NodeValue QuestionValue(const LoweredOp& op, CScriptContext& context) {
  if (op.a->test(*op.a, context)) return Value(op.b, context);
  return Value(op.C(), context);
}

// Plain when the condition and the branch it picks are: the condition then has no
// effect, so a branch that declines leaves nothing done.
bool QuestionPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data condition;
  if (!op.a->plain(*op.a, context, condition)) return false;
  const LoweredOp* branch = IsTrue(condition) ? op.b : op.C();
  if (!branch) {
    out = VmNull();
    return true;
  }
  return branch->plain && branch->plain(*branch, context, out);
}

NodeValue CastOf(const LoweredOp& op, CScriptContext& context) { return CastValue(Value(op.a, context), op.code); }

}  // namespace

void Complete(LoweredOp& op) {
  if (!op.eval) op.eval = DropThenNull;
  if (!op.run) op.run = EvalDropped;
  if (!op.test) op.test = TruthOfValue;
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
  } else if (op.IsSited() && IsVariable(op.a) && IsText(op.b) && op.code >= OP_LT && op.code <= OP_NE) {
    operands = Operands::kVariableWithText;
    op.slot = op.a->slot;
    op.constant = VmString(op.b->string);
    op.Site().text = TextOf(op.b->string);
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
  if (op.plain && op.a->integer && op.b->integer && op.C()->integer) op.integer = QuestionInt;
}

void Cast(LoweredOp& op) { op.eval = CastOf; }

bool IsConstant(const LoweredOp& op) { return op.eval == ConstantValue && !HoldsReference(op.constant); }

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

bool GivesNull(const LoweredOp& op) { return op.eval == DropThenNull; }

bool ReadsOnly(const LoweredOp& op) {
  return op.eval == ConstantValue || op.eval == TextValue || op.eval == VariableValue ||
         op.eval == ReadOwnProp;
}

}  // namespace lowered
