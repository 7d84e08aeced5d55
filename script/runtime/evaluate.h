// Evaluating an expression child. Constants and variable reads are most of the
// operands a page computes with, so they are read here, inline, without a virtual
// call; every other node runs through Execute. An absent child gives null.
#pragma once

#include "script/runtime/linked_run.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/operators.h"
#include "script/runtime/script_context.h"

inline NodeValue Evaluate(const CMetaExpr* node, CScriptContext& context) {
  if (!node) return NullValue();
  switch (node->GetReach()) {
    case CMetaExpr::Reach::kLiteral: {
      const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
      // null, this and super, and a string record without text, are the node's to give.
      if (value.type == VT_OBJECT || value.type == VT_STRING) break;
      return NodeValue(value);
    }
    case CMetaExpr::Reach::kVariable: {
      const auto* variable = static_cast<const CMetaExprLocalVar*>(node);
      const int32_t slot = context.FindVariable(variable->GetName(), variable->GetLinkedSlot());
      if (slot >= 0) return context.Variables().ValueAt(slot);
      return variable->ReadPredefined(context);
    }
    case CMetaExpr::Reach::kCompare:
    case CMetaExpr::Reach::kCompute: {
      _vm_data out;
      if (static_cast<const CMetaExprBinary*>(node)->ComputeVariableInt(context, out)) return NodeValue(out);
      break;
    }
    case CMetaExpr::Reach::kExecute:
    case CMetaExpr::Reach::kText: break;
  }
  return node->Execute(context);
}

// FindVariable for a run known to be linked.
[[gnu::always_inline]] inline int32_t FindLinkedVariable(const CScriptContext& context, int32_t name, const LinkedSlot& linked) {
  if (linked.depth >= 0) [[likely]] {
    const int32_t slot = context.SlotAtLinkedPlace(linked);
    if (slot >= 0) [[likely]] return slot;
  }
  return context.FindVariable(name, linked);
}

// A value of the linked form worked out as a plain record: constants, variables that
// hold no object or string, and operators on them. Such reads have no effect, so on
// false (another node, a value with a reference, a name no frame has) the caller runs
// the node on the tree from the start. An operator's error is thrown as the tree throws it.
[[gnu::always_inline]] inline bool EvaluatePlain(const CMetaExpr* node, CScriptContext& context, _vm_data& out) {
  switch (node->GetReach()) {
    case CMetaExpr::Reach::kLiteral:
      out = static_cast<const CMetaExprLiteral*>(node)->GetValue();
      return out.type != VT_OBJECT && out.type != VT_STRING;
    case CMetaExpr::Reach::kVariable: {
      const auto* variable = static_cast<const CMetaExprLocalVar*>(node);
      const int32_t slot = FindLinkedVariable(context, variable->GetName(), variable->GetLinkedSlot());
      if (slot < 0) return false;
      out = context.Variables().ValueAt(slot);
      return !HoldsReference(out);
    }
    case CMetaExpr::Reach::kCompare:
    case CMetaExpr::Reach::kCompute: return static_cast<const CMetaExprBinary*>(node)->ComputePlain(context, out);
    case CMetaExpr::Reach::kExecute:
    case CMetaExpr::Reach::kText: break;
  }
  return false;
}

inline bool CMetaExprBinary::ComputeVariableInt(CScriptContext& context, _vm_data& out) const {
  if (plain_ != Plain::kVariableInt || !context.Linked()) return false;
  const int32_t slot = FindLinkedVariable(context, leftVariable_->GetName(), leftVariable_->GetLinkedSlot());
  if (slot < 0) return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  return left.type == VT_INT && ComputeInt(left.i, rightConstant_->i, operator_, out);
}

inline int32_t CMetaExprBinary::TestVariableInt(CScriptContext& context) const {
  if (plain_ != Plain::kVariableInt || !context.Linked()) return -1;
  const int32_t slot = FindLinkedVariable(context, leftVariable_->GetName(), leftVariable_->GetLinkedSlot());
  if (slot < 0) return -1;
  const _vm_data& left = context.Variables().ValueAt(slot);
  if (left.type != VT_INT) return -1;
  return CompareNumbers(left.i, rightConstant_->i, operator_);
}

inline bool CMetaExprBinary::ComputePlain(CScriptContext& context, _vm_data& out) const {
  if (ComputeVariableInt(context, out)) return true;
  if (plain_ == Plain::kNever || !context.Linked()) return false;
  return ComputePlainOperands(context, out);
}

// The truth of a condition; an absent one counts as absent_.
inline bool TestCondition(const CMetaExpr* node, CScriptContext& context, bool absent) {
  if (!node) return absent;
  if (node->GetReach() == CMetaExpr::Reach::kCompare) return static_cast<const CMetaExprCompare*>(node)->Test(context);
  return IsTrue(Evaluate(node, context));
}

inline _UserObject* ThisInstance(const CMetaExpr* node, CScriptContext& context) {
  if (!node || node->GetReach() != CMetaExpr::Reach::kLiteral) return nullptr;
  const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
  if (value.type != VT_OBJECT || value.i != CMetaExprLiteral::kThis) return nullptr;
  const ScriptFrame* frame = context.InnermostFrame();
  return frame ? frame->GetInstance() : nullptr;
}

void CMetaFrame::RunWithoutFrame(CScriptContext& context) const {
  for (const CMetaObject* statement : statements_) {
    if (!statement) continue;
    statement->Execute(context);
    // A break, continue, return or throw leaves the block here.
    if (context.PendingFlow()) return;
  }
}

// Runs a block that a statement or a function owns; most hold no declarations and
// run straight through without a frame.
inline void RunBlock(const CMetaFrame* block, CScriptContext& context) {
  if (!block) return;
  if (context.Linked()) return RunLinkedFromTree(block, context);
  if (!block->Declares() && context.InnermostFrame()) return block->RunWithoutFrame(context);
  block->RunBlock(context);
}

[[gnu::always_inline]] inline bool CMetaExprBinary::UpdatePlain(CScriptContext& context, int32_t name, const LinkedSlot& target) const {
  if (!updates_) return false;
  const int32_t slot = FindLinkedVariable(context, name, target);
  if (slot < 0) return false;
  const _vm_data left = context.Variables().ValueAt(slot);
  if (left.type != VT_INT) return false;
  _vm_data right;
  _vm_data out;
  if (!EvaluatePlain(right_.get(), context, right) || right.type != VT_INT) return false;
  if (!ComputeInt(left.i, right.i, operator_, out)) return false;
  // The right operand read without effects, so the variable is still at slot.
  context.Variables().Store(slot, out);
  return true;
}
