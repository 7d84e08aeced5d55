// Operator expressions: comparisons, computations with short-circuit "&&" and
// "||", the question operator and conversions.
#pragma once

#include <memory>

#include "script/runtime/meta_object.h"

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

 protected:
  explicit CMetaExprBinary(Reach reach = Reach::kExecute) : CMetaExpr(reach) {}
  // Left (null when absent), then right, through the operator.
  NodeValue Apply(CScriptContext& context) const;

  int32_t operator_ = 0;
  std::unique_ptr<CMetaExpr> left_;
  std::unique_ptr<CMetaExpr> right_;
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
