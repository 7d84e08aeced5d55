// Operator expressions.
#include "script/runtime/meta_expr_operator.h"

#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"

namespace {

int8_t LowByte(int64_t n) { return static_cast<int8_t>(static_cast<uint8_t>(n & 0xFF)); }

int8_t FirstByte(const char* text) { return static_cast<int8_t>(text[0]); }

int8_t ToChar(const _vm_data& v) {
  switch (v.type) {
    case VT_CHAR: return v.c;
    case VT_BOOL: return VmBoolOf(v) ? 1 : 0;
    case VT_INT: return LowByte(v.i);
    case VT_LONG: return LowByte(v.l);
    case VT_DOUBLE: return LowByte(ValueToLong(v));
    case VT_STRING: return FirstByte(TextOf(v.s));
    case VT_OBJECT: return v.o ? FirstByte(ValueText(v).c_str()) : 0;
    default: return 0;
  }
}

// Every string a cast makes is an object of its own, also when empty.
NodeValue StringValue(const _vm_data& v) { return TextValue(ValueText(v)); }

}  // namespace

NodeValue CastValue(const NodeValue& value, int32_t targetType) {
  if (value.type == targetType) return value;
  switch (targetType) {
    case VT_CHAR: return NodeValue(VmChar(ToChar(value)));
    case VT_BOOL: return NodeValue(VmBool(IsTrue(value)));
    case VT_INT: return NodeValue(VmInt(ValueToInt(value)));
    case VT_LONG: return NodeValue(VmLong(ValueToLong(value)));
    case VT_DOUBLE: return NodeValue(VmDouble(ValueToDouble(value)));
    case VT_OBJECT: return NullValue();
    case VT_STRING: return StringValue(value);
    default: return NodeValue(MakeVm(targetType, 0));
  }
}

void CMetaExprBinary::LinkOperands() {
  rightConstant_ = nullptr;
  leftVariable_ = nullptr;
  if (right_ && right_->GetReach() == Reach::kLiteral) {
    const _vm_data& value = static_cast<const CMetaExprLiteral*>(right_.get())->GetValue();
    // null, this, super and an empty string record are made by the node itself.
    if (value.type != VT_OBJECT && value.type != VT_STRING) rightConstant_ = &value;
  }
  if (left_ && left_->GetReach() == Reach::kVariable) leftVariable_ = static_cast<const CMetaExprLocalVar*>(left_.get());
  plain_ = Plain::kNever;
  if (operator_ == OP_AND || operator_ == OP_OR) return;
  const auto plainOperand = [](const CMetaExpr* operand) {
    if (!operand) return false;
    switch (operand->GetReach()) {
      case Reach::kLiteral: {
        const _vm_data& value = static_cast<const CMetaExprLiteral*>(operand)->GetValue();
        return value.type != VT_OBJECT && value.type != VT_STRING;
      }
      case Reach::kVariable: return true;
      case Reach::kCompare:
      case Reach::kCompute: return static_cast<const CMetaExprBinary*>(operand)->plain_ != Plain::kNever;
      default: return false;
    }
  };
  if ((left_ && !plainOperand(left_.get())) || !plainOperand(right_.get())) return;
  plain_ = leftVariable_ && rightConstant_ && rightConstant_->type == VT_INT ? Plain::kVariableInt : Plain::kOperands;
}

inline bool CMetaExprBinary::ReadPlainLeft(CScriptContext& context, _vm_data& left) const {
  const int32_t slot = context.FindVariable(leftVariable_->GetName(), leftVariable_->GetLinkedSlot());
  if (slot < 0) return false;
  left = context.Variables().ValueAt(slot);
  return !HoldsReference(left);
}

NodeValue CMetaExprBinary::ApplyToConstant(CScriptContext& context) const {
  // Nothing runs between the read and the operator, and a plain record needs no count.
  _vm_data plain;
  if (leftVariable_ && ReadPlainLeft(context, plain)) return EvaluateOperator(plain, *rightConstant_, operator_);
  return ApplyToConstantValue(context);
}

[[gnu::noinline]] NodeValue CMetaExprBinary::ApplyToConstantValue(CScriptContext& context) const {
  NodeValue left = Evaluate(left_.get(), context);
  return EvaluateOperator(left, *rightConstant_, operator_);
}

// Inline: every comparison and computation goes through here.
inline NodeValue CMetaExprBinary::Apply(CScriptContext& context) const {
  if (rightConstant_ && context.Linked()) return ApplyToConstant(context);
  NodeValue left = Evaluate(left_.get(), context);
  NodeValue right = Evaluate(right_.get(), context);
  return EvaluateOperator(left, right, operator_);
}

void CMetaExprBinary::LinkUpdate(const LinkedSlot& target) {
  updates_ = false;
  if (plain_ == Plain::kNever || !leftVariable_) return;
  const LinkedSlot& read = leftVariable_->GetLinkedSlot();
  updates_ = read.depth == target.depth && read.position == target.position && read.name == target.name &&
             read.depth != LinkedSlot::kUnlinked;
}

bool CMetaExprBinary::ComputePlainOperands(CScriptContext& context, _vm_data& out) const {
  // An absent left operand reads as null, as Apply gives it.
  _vm_data left = VmNull();
  _vm_data right;
  if (left_ && !EvaluatePlain(left_.get(), context, left)) return false;
  if (!EvaluatePlain(right_.get(), context, right)) return false;
  if (left.type == VT_INT && right.type == VT_INT && ComputeInt(left.i, right.i, operator_, out)) return true;
  NodeValue value = EvaluateAnyOperator(left, right, operator_);
  // Operands without references give numbers; anything else is the tree's to make.
  if (HoldsReference(value)) return false;
  out = value;
  return true;
}

NodeValue CMetaExprCompare::Execute(CScriptContext& context) const { return Apply(context); }

// Out of line, so the int test above it saves no registers for it.
[[gnu::noinline]] bool CMetaExprCompare::TestValue(CScriptContext& context) const { return IsTrue(Apply(context)); }

bool CMetaExprCompare::Test(CScriptContext& context) const {
  _vm_data plain;
  if (leftVariable_ && rightConstant_ && context.Linked() && ReadPlainLeft(context, plain) &&
      plain.type == VT_INT && rightConstant_->type == VT_INT) {
    const int32_t truth = CompareNumbers(plain.i, rightConstant_->i, operator_);
    if (truth >= 0) return truth;
  }
  return TestValue(context);
}

NodeValue CMetaExprCompute::Execute(CScriptContext& context) const {
  if (operator_ == OP_AND || operator_ == OP_OR) [[unlikely]] return Logical(context);
  return Apply(context);
}

[[gnu::noinline]] NodeValue CMetaExprCompute::Logical(CScriptContext& context) const {
  if (operator_ == OP_AND) {
    if (!IsTrue(Evaluate(left_.get(), context))) return NodeValue(VmBool(false));
    return Evaluate(right_.get(), context);
  }
  // "||"
  if (IsTrue(Evaluate(left_.get(), context))) return NodeValue(VmBool(true));
  return Evaluate(right_.get(), context);
}

NodeValue CMetaExprQuestion::Execute(CScriptContext& context) const {
  if (IsTrue(Evaluate(condition_.get(), context))) return Evaluate(whenTrue_.get(), context);
  return Evaluate(whenFalse_.get(), context);
}

NodeValue CMetaExprCast::Execute(CScriptContext& context) const {
  return CastValue(Evaluate(value_.get(), context), targetType_);
}

void CMetaExprBinary::Unserialize(mo_stream& stream) {
  operator_ = stream.ReadInt();
  left_ = stream.ReadChild<CMetaExpr>();
  right_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprBinary::Serialize(mo_stream& stream) const {
  stream.WriteInt(operator_);
  stream.WriteObject(left_.get());
  stream.WriteObject(right_.get());
}

void CMetaExprCompare::Unserialize(mo_stream& stream) {
  CMetaExprBinary::Unserialize(stream);
  if (!left_) mo_stream::FailMissingChild();
}

void CMetaExprQuestion::Unserialize(mo_stream& stream) {
  condition_ = stream.ReadRequired<CMetaExpr>();
  whenTrue_ = stream.ReadRequired<CMetaExpr>();
  whenFalse_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprQuestion::Serialize(mo_stream& stream) const {
  stream.WriteObject(condition_.get());
  stream.WriteObject(whenTrue_.get());
  stream.WriteObject(whenFalse_.get());
}

void CMetaExprCast::Unserialize(mo_stream& stream) {
  targetType_ = stream.ReadInt();
  value_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprCast::Serialize(mo_stream& stream) const {
  stream.WriteInt(targetType_);
  stream.WriteObject(value_.get());
}
