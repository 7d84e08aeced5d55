// Operator expressions.
#include "script/runtime/meta_expr_operator.h"

#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"

namespace {

// Only the low 8 bits are kept, read as signed. For example, 300 (0x12C) gives 0x2C = 44, and 255
// gives -1.
int8_t LowByte(int64_t n) { return static_cast<int8_t>(static_cast<uint8_t>(n & 0xFF)); }

// The first char of text, as a signed byte. The code reads text[0] directly, so text must not be
// null.
int8_t FirstByte(const char* text) { return static_cast<int8_t>(text[0]); }

// Integer types keep their low byte. A double is first converted with ValueToLong and then
// narrowed the same way. Strings and non-null objects give the first byte of their text. A null
// object and any unlisted type give 0.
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

// The object target gives null whatever the source. An unlisted type code gives a value of that
// type with a zero payload.
NodeValue CastValue(const NodeValue& value, int32_t targetType) {
  // The input is returned as it is, so a string cast to string keeps its own object, while casts
  // from other types build a new string through StringValue.
  if (value.type == targetType) return value;
  switch (targetType) {
    case VT_CHAR: return NodeValue(VmChar(ToChar(value)));
    case VT_BOOL: return NodeValue(VmBool(IsTrue(value)));
    // Left is evaluated before right, so any side effects of the left operand happen first.
    case VT_INT: return NodeValue(VmInt(ValueToInt(value)));
    case VT_LONG: return NodeValue(VmLong(ValueToLong(value)));
    case VT_DOUBLE: return NodeValue(VmDouble(ValueToDouble(value)));
    case VT_OBJECT: return NullValue();
    case VT_STRING: return StringValue(value);
    default: return NodeValue(MakeVm(targetType, 0));
  }
}

// Inline: every comparison and computation goes through here.
inline NodeValue CMetaExprBinary::Apply(CScriptContext& context) const {
  NodeValue left = Evaluate(left_.get(), context);
  NodeValue right = Evaluate(right_.get(), context);
  return EvaluateOperator(left, right, operator_);
}

NodeValue CMetaExprCompare::Execute(CScriptContext& context) const { return Apply(context); }

// Out of line, so the int test above it saves no registers for it.
[[gnu::noinline]] bool CMetaExprCompare::TestValue(CScriptContext& context) const { return IsTrue(Apply(context)); }

bool CMetaExprCompare::Test(CScriptContext& context) const { return TestValue(context); }

NodeValue CMetaExprCompute::Execute(CScriptContext& context) const {
  // "&&" and "||" cannot go through Apply, because Apply always evaluates both operands.
  if (operator_ == OP_AND || operator_ == OP_OR) [[unlikely]] return Logical(context);
  return Apply(context);
}

// The right value is returned without conversion. For example, 1 && 5 gives 5, and 0 && f() gives
// false without running f.
[[gnu::noinline]] NodeValue CMetaExprCompute::Logical(CScriptContext& context) const {
  if (operator_ == OP_AND) {
    if (!IsTrue(Evaluate(left_.get(), context))) return NodeValue(VmBool(false));
    return Evaluate(right_.get(), context);
  }
  // "||"
  if (IsTrue(Evaluate(left_.get(), context))) return NodeValue(VmBool(true));
  // This is reached only when the left operand is false, and the right value becomes the result as
  // it is: 0 || "a" gives "a".
  return Evaluate(right_.get(), context);
}

NodeValue CMetaExprQuestion::Execute(CScriptContext& context) const {
  // Only the chosen branch is evaluated, so side effects in the other branch never happen.
  if (IsTrue(Evaluate(condition_.get(), context))) return Evaluate(whenTrue_.get(), context);
  return Evaluate(whenFalse_.get(), context);
}

NodeValue CMetaExprCast::Execute(CScriptContext& context) const {
  return CastValue(Evaluate(value_.get(), context), targetType_);
}

// Fields are read as operator, left, right. The left operand is read with ReadChild and may be
// absent for a unary operator; the right operand is required. Serialize must write in the same
// order.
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

// A comparison needs both operands, so a left operand missing after the shared read fails the
// load.
void CMetaExprCompare::Unserialize(mo_stream& stream) {
  CMetaExprBinary::Unserialize(stream);
  if (!left_) mo_stream::FailMissingChild();
}

// Three required children are read in the order condition, true branch, false branch, which
// matches Serialize.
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

// The target type code is read before the operand, in the order Serialize writes them.
void CMetaExprCast::Unserialize(mo_stream& stream) {
  targetType_ = stream.ReadInt();
  value_ = stream.ReadRequired<CMetaExpr>();
}

void CMetaExprCast::Serialize(mo_stream& stream) const {
  stream.WriteInt(targetType_);
  stream.WriteObject(value_.get());
}
