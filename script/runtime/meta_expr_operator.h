// Operator expressions: comparisons, computations with short-circuit "&&" and
// "||", the question operator and conversions.
#pragma once

#include <memory>

#include "script/runtime/meta_object.h"

class CMetaExprLocalVar;

// Fields shared by compare and compute: the operator code and two operands.
class CMetaExprBinary : public CMetaExpr {
 public:
  // The operator code, the left operand (absent for a unary operator) and the right one.
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  int32_t GetOperator() const { return operator_; }
  void SetOperator(int32_t code) { operator_ = code; }
  const CMetaExpr* GetLeft() const { return left_.get(); }
  void SetLeft(std::unique_ptr<CMetaExpr> left) { left_ = std::move(left); }
  const CMetaExpr* GetRight() const { return right_.get(); }
  void SetRight(std::unique_ptr<CMetaExpr> right) { right_ = std::move(right); }

  // The link pass notes a right operand that is a constant without a reference, and a
  // left one that reads a variable: "i < 10", "i % 7" and "x = x + 1" are worked out
  // from the variable's record and the constant without making values of either.
  // Runs after the operands are linked.
  void LinkOperands();
  // Null unless linked so.
  const _vm_data* GetRightConstant() const { return rightConstant_; }
  // Marks "x = x op y": the link pass found the left operand reading the variable its
  // assignment stores into.
  void LinkUpdate(const LinkedSlot& target);
  // "x = x op y" on ints worked out and stored in place, for the linked form; false
  // when it is no such update or a value is no int, and nothing has run then.
  // Inline in evaluate.h.
  inline bool UpdatePlain(CScriptContext& context, int32_t name, const LinkedSlot& target) const;
  // The value as EvaluatePlain (evaluate.h) works it out; false for "&&" and "||",
  // and when an operand is not plain. Inline in evaluate.h.
  inline bool ComputePlain(CScriptContext& context, _vm_data& out) const;
  // The same for a variable and an int constant while the variable holds an int;
  // Evaluate tries it before Execute.
  inline bool ComputeVariableInt(CScriptContext& context, _vm_data& out) const;
  // A comparison of that shape tested: 1 or 0, or -1 when it is of another shape or
  // the variable holds no int.
  inline int32_t TestVariableInt(CScriptContext& context) const;

 protected:
  explicit CMetaExprBinary(Reach reach = Reach::kExecute) : CMetaExpr(reach) {}
  // Left (null when absent), then right, through the operator.
  NodeValue Apply(CScriptContext& context) const;
  // The left variable's record, copied without its reference; false when the run has
  // no variable of that name or it holds an object or a string.
  bool ReadPlainLeft(CScriptContext& context, _vm_data& left) const;

  int32_t operator_ = 0;
  std::unique_ptr<CMetaExpr> left_;
  std::unique_ptr<CMetaExpr> right_;
  const _vm_data* rightConstant_ = nullptr;
  const CMetaExprLocalVar* leftVariable_ = nullptr;

 private:
  // What ComputePlain may meet, as the link pass found the operands: kVariableInt is a
  // variable and an int constant ("i < 10", "i % 7", "i + 1").
  enum class Plain : uint8_t { kNever, kOperands, kVariableInt };
  // Both operands plain, the int pair first.
  bool ComputePlainOperands(CScriptContext& context, _vm_data& out) const;

  Plain plain_ = Plain::kNever;
  bool updates_ = false;
  NodeValue ApplyToConstant(CScriptContext& context) const;
  // Its way when the left operand is no plain variable record: out of line, so the
  // way above it saves no registers for it.
  NodeValue ApplyToConstantValue(CScriptContext& context) const;
};

class CMetaExprCompare final : public CMetaExprBinary {
 public:
  CMetaExprCompare() : CMetaExprBinary(Reach::kCompare) {}

  int32_t GetMetaType() const override { return MT_EXPR_COMPARE; }
  // Both operands are needed.
  void Unserialize(mo_stream& stream) override;
  NodeValue Execute(CScriptContext& context) const override;
  // The truth of the comparison, as IsTrue of its value.
  bool Test(CScriptContext& context) const;

 private:
  bool TestValue(CScriptContext& context) const;
};

// A unary operator has no left operand.
class CMetaExprCompute final : public CMetaExprBinary {
 public:
  CMetaExprCompute() : CMetaExprBinary(Reach::kCompute) {}
  int32_t GetMetaType() const override { return MT_EXPR_COMPUTE; }
  // "&&" gives false or the right value itself; "||" gives true or the right value.
  NodeValue Execute(CScriptContext& context) const override;

 private:
  // "&&" and "||".
  NodeValue Logical(CScriptContext& context) const;
};

class CMetaExprQuestion final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_QUESTION; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Only the chosen value is evaluated.
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetCondition() const { return condition_.get(); }
  void SetCondition(std::unique_ptr<CMetaExpr> condition) { condition_ = std::move(condition); }
  const CMetaExpr* GetWhenTrue() const { return whenTrue_.get(); }
  void SetWhenTrue(std::unique_ptr<CMetaExpr> value) { whenTrue_ = std::move(value); }
  const CMetaExpr* GetWhenFalse() const { return whenFalse_.get(); }
  void SetWhenFalse(std::unique_ptr<CMetaExpr> value) { whenFalse_ = std::move(value); }

 private:
  std::unique_ptr<CMetaExpr> condition_;
  std::unique_ptr<CMetaExpr> whenTrue_;
  std::unique_ptr<CMetaExpr> whenFalse_;
};

class CMetaExprCast final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_CAST; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // A value already of the target type is given back unchanged.
  NodeValue Execute(CScriptContext& context) const override;

  // A value type code.
  int32_t GetTargetType() const { return targetType_; }
  void SetTargetType(int32_t type) { targetType_ = type; }
  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) { value_ = std::move(value); }

 private:
  int32_t targetType_ = 0;
  std::unique_ptr<CMetaExpr> value_;
};

// The conversion a cast node makes, by target type code.
NodeValue CastValue(const NodeValue& value, int32_t targetType);
