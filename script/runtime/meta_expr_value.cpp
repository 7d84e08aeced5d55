// Constants, this and super, and variables.
#include "script/runtime/meta_expr_value.h"

#include "common/script_exception.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"
#include "script/runtime/registry.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/text_append.h"
#include "script/runtime/user_object.h"

namespace {

// Gives the object of the innermost frame, or null when no frame is active.
IScriptObject* MethodObject(CScriptContext& context) {
  ScriptFrame* frame = context.InnermostFrame();
  return frame ? frame->GetObject() : nullptr;
}

// A script instance viewed at a nonzero level is given as a new view at level 0, so `this` keeps
// standing for the whole instance even inside a method reached through super. Other objects, and
// level-0 instances, are returned as they are.
NodeValue This(CScriptContext& context) {
  IScriptObject* object = MethodObject(context);
  _UserObject* instance = AsUserObject(object);
  if (instance && instance->GetLevel() != 0) return NodeValue(VmObject(instance->NewView(0)));
  return NodeValue(VmObject(object));
}

// Gives a view one level above the running one; for example, a method running at level 0 sees
// super as level 1. Any running object that is not a script instance throws.
NodeValue Super(CScriptContext& context) {
  _UserObject* instance = AsUserObject(MethodObject(context));
  if (!instance) ThrowError("internal error(super)");
  return NodeValue(VmObject(instance->NewView(instance->GetLevel() + 1)));
}

}  // namespace

NodeValue CMetaExprHalt::Execute(CScriptContext& context) const { context.Halt(); }

// An object record reads its payload as a marker. A string record gives null. Every other type is
// returned as stored.
NodeValue CMetaExprLiteral::Execute(CScriptContext& context) const {
  switch (value_.type) {
    case VT_OBJECT:
      // The payload is a marker, never a pointer.
      if (value_.i == kThis) return This(context);
      if (value_.i == kSuper) return Super(context);
      // kNull and any unlisted marker give null.
      return NullValue();
    case VT_STRING:
      // Text constants are string nodes; a string record here holds no text.
      return NullValue();
    default:
      return NodeValue(value_);
  }
}

NodeValue CMetaExprString::Execute(CScriptContext& context) const {
  // name_ indexes the context's names, and the node wraps the string object the context keeps at
  // that index.
  return NodeValue(VmString(context.NameAt(name_).get()));
}

// The frame walk and the predefined fallback are done by Evaluate; this node only routes to it.
NodeValue CMetaExprLocalVar::Execute(CScriptContext& context) const { return Evaluate(this, context); }

NodeValue CMetaExprLocalVar::ReadPredefined(CScriptContext& context) const {
  return NodeValue(VmObject(PredefinedObject(context)));
}

// FindPredefined either supplies an object or names a run slot. A slot of 0 or more replaces that
// object with the run's own object. An unknown name gives null.
IScriptObject* CMetaExprLocalVar::PredefinedObject(CScriptContext& context) const {
  IScriptObject* object = nullptr;
  int32_t runSlot = -1;
  if (!context.FindPredefined(context.NameText(name_), &object, &runSlot)) return nullptr;
  if (runSlot >= 0) object = context.RunObject(runSlot);
  return object;
}

CMetaExprAssignLocal::CMetaExprAssignLocal() = default;
CMetaExprAssignLocal::~CMetaExprAssignLocal() = default;

// Three paths are tried in order: the "x = x op y" update, the string append, and the plain store.
NodeValue CMetaExprAssignLocal::Execute(CScriptContext& context) const {
  if (update_) return Update(context);
  // The append path needs the variable to exist. Otherwise the plain path evaluates the value and
  // drops the store.
  if (appended_) {
    const int32_t slot = context.FindVariable(name_);
    if (slot >= 0) return Append(context, slot);
  }
  // The slot is looked up only after the value has been evaluated, so frames the value pushes and
  // pops cannot shift it.
  NodeValue value = Evaluate(value_.get(), context);
  // The innermost variable of the name is the first frame's that has it.
  const int32_t slot = context.FindVariable(name_);
  if (slot >= 0) context.Variables().Store(slot, value);
  return NullValue();
}

// This runs whenever the name or the value changes and on load. appended_ survives only when the
// leaf of the "+" chain reads this same variable, so x = x + a + b keeps its count, while x = y +
// a gives 0.
void CMetaExprAssignLocal::NoteUpdate() {
  update_ = nullptr;
  const CMetaExpr* leaf = nullptr;
  appended_ = CountAppended(value_.get(), leaf);
  // The cast relies on Reach::kVariable being the reach that CMetaExprLocalVar's constructor sets.
  if (!leaf || leaf->GetReach() != Reach::kVariable || static_cast<const CMetaExprLocalVar*>(leaf)->GetName() != name_) {
    appended_ = 0;
  }
  // update_ is set only for a computation whose left operand reads this same name: x = x - 1
  // qualifies, but x = 1 - x does not.
  if (!value_ || value_->GetMetaType() != MT_EXPR_COMPUTE) return;
  const auto* compute = static_cast<const CMetaExprCompute*>(value_.get());
  // "&&" and "||" decide for themselves whether their right operand runs.
  if (compute->GetOperator() == OP_AND || compute->GetOperator() == OP_OR) return;
  const CMetaExpr* left = compute->GetLeft();
  if (!left || left->GetReach() != Reach::kVariable) return;
  if (static_cast<const CMetaExprLocalVar*>(left)->GetName() == name_) update_ = compute;
}

NodeValue CMetaExprAssignLocal::Update(CScriptContext& context) const {
  VariableStack& variables = context.Variables();
  const int32_t slot = context.FindVariable(name_);
  // Without the variable, the read gives what the name gives and the store is dropped.
  if (slot < 0) {
    Evaluate(value_.get(), context);
    return NullValue();
  }
  // Appending applies only when the variable currently holds a string. For a number, x = x + a
  // goes through the operator instead.
  if (appended_ && variables.ValueAt(slot).type == VT_STRING) [[unlikely]] return Append(context, slot);
  // The left value is read before the right operand runs, keeping the order in which "x op y" is
  // evaluated.
  NodeValue left = variables.ValueAt(slot);
  NodeValue right = Evaluate(update_->GetRight(), context);
  // The right operand's frames are gone again, so the variable is still at slot.
  variables.Store(slot, EvaluateOperator(left, right, update_->GetOperator()));
  return NullValue();
}

// The variable is handed over as a callback that re-reads the slot each time it is called, rather
// than as one pointer kept while the operands run.
NodeValue CMetaExprAssignLocal::Append(CScriptContext& context, int32_t slot) const {
  VariableStack& variables = context.Variables();
  NodeValue value = AppendedOnTree(context, value_.get(), appended_, [&] { return &variables.ValueAt(slot); });
  // The operands' frames are gone again, so the variable is still at slot.
  variables.Store(slot, value);
  return NullValue();
}

// The record is read as one raw block, so its marker payloads are kept exactly as stored.
void CMetaExprLiteral::Unserialize(mo_stream& stream) { value_ = stream.ReadBlock(); }

void CMetaExprLiteral::Serialize(mo_stream& stream) const { stream.WriteBlock(value_); }

void CMetaExprString::Unserialize(mo_stream& stream) { name_ = stream.ReadName(); }

// The name index is written as a plain int and read back through ReadName.
void CMetaExprString::Serialize(mo_stream& stream) const { stream.WriteInt(name_); }

void CMetaExprLocalVar::Unserialize(mo_stream& stream) { name_ = stream.ReadName(); }

void CMetaExprLocalVar::Serialize(mo_stream& stream) const { stream.WriteInt(name_); }

void CMetaExprAssignLocal::Unserialize(mo_stream& stream) {
  name_ = stream.ReadName();
  value_ = stream.ReadRequired<CMetaExpr>();
  // Running this after the value is read gives a loaded node the same update_ and appended_ as one
  // built through the setters.
  NoteUpdate();
}

// update_ and appended_ are not written, because they are derived again on load.
void CMetaExprAssignLocal::Serialize(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteObject(value_.get());
}
