// Expressions that give a value without calling anything: halt, constants,
// this and super, text constants, and reading and assigning variables.
#pragma once

#include <memory>

#include "script/runtime/meta_object.h"

// Ends the run normally.
class CMetaExprHalt final : public CMetaExpr {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_HALT; }
  NodeValue Execute(CScriptContext& context) const override;
};

// A constant record that never carries a reference. Type 6 is no pointer:
// payload 0 is null, 1 this and 2 super.
class CMetaExprLiteral final : public CMetaExpr {
 public:
  enum ObjectLiteral : int32_t { kNull = 0, kThis = 1, kSuper = 2 };

  CMetaExprLiteral() : CMetaExpr(Reach::kLiteral), value_(MakeVm(VT_NONE)) {}

  int32_t GetMetaType() const override { return MT_EXPR_LITERAL; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  // All 16 bytes as given, so a compiled image keeps its bytes.
  const _vm_data& GetValue() const { return value_; }
  void SetValue(const _vm_data& value) { value_ = value; }

 private:
  _vm_data value_;
};

// True when node is the literal `this`.
inline bool IsThisLiteral(const CMetaExpr* node) {
  if (!node || node->GetMetaType() != MT_EXPR_LITERAL) return false;
  const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
  return value.type == VT_OBJECT && value.i == CMetaExprLiteral::kThis;
}

class _UserObject;
class CMetaExprCompute;

// The instance `this` stands for when node is the literal `this` and the running
// method's object is a script-class instance or a view of one; null otherwise. No
// reference is taken: whoever called the method holds one while it runs. Inline in
// evaluate.h: every member a method reaches through `this` asks.
inline _UserObject* ThisInstance(const CMetaExpr* node, CScriptContext& context);

// A text constant: the module's own string object.
class CMetaExprString final : public CMetaExpr {
 public:
  CMetaExprString() : CMetaExpr(Reach::kText) {}

  int32_t GetMetaType() const override { return MT_EXPR_STRING; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }

 private:
  int32_t name_ = -1;
};

// Frames innermost first, through every active call, then the predefined objects; else null.
class CMetaExprLocalVar final : public CMetaExpr {
 public:
  CMetaExprLocalVar() : CMetaExpr(Reach::kVariable) {}

  int32_t GetMetaType() const override { return MT_EXPR_LOCAL_VAR; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;
  // What the name gives when no frame has it: the predefined object, or null.
  NodeValue ReadPredefined(CScriptContext& context) const;
  // The registry's object of the name for this run, or null: the registry or the run
  // holds it until the run ends.
  IScriptObject* PredefinedObject(CScriptContext& context) const;

  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }

 private:
  int32_t name_ = 0;
};

// Stores into the nearest frame that has the variable, or nowhere; gives null.
class CMetaExprAssignLocal final : public CMetaExpr {
 public:
  CMetaExprAssignLocal();
  ~CMetaExprAssignLocal() override;
  int32_t GetMetaType() const override { return MT_EXPR_ASSIGN_LOCAL; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  int32_t GetName() const { return name_; }
  void SetName(int32_t name) {
    name_ = name;
    NoteUpdate();
  }
  const CMetaExpr* GetValue() const { return value_.get(); }
  void SetValue(std::unique_ptr<CMetaExpr> value) {
    value_ = std::move(value);
    NoteUpdate();
  }
  // The count of operands appended when the value is "x + a + b ..." on the variable
  // itself, else 0.
  int32_t AppendedCount() const { return appended_; }

 private:
  // "x = x op y", as "x += y" and "x++" are written, finds x once for its read and
  // its store; update_ is the computation when the value has that form.
  void NoteUpdate();
  NodeValue Update(CScriptContext& context) const;
  // "x = x + a + ...": the variable's string takes the operands' texts (TextAppend).
  NodeValue Append(CScriptContext& context, int32_t slot) const;

  int32_t name_ = 0;
  std::unique_ptr<CMetaExpr> value_;
  const CMetaExprCompute* update_ = nullptr;
  int32_t appended_ = 0;
};
