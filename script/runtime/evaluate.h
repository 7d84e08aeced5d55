// Evaluating an expression child on the tree. Constants and variable reads are most
// of the operands a page computes with, so they are read here, inline, without a
// virtual call; every other node runs through Execute. An absent child gives null.
#pragma once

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
      const int32_t slot = context.FindVariable(variable->GetName());
      if (slot >= 0) return context.Variables().ValueAt(slot);
      return variable->ReadPredefined(context);
    }
    default: break;
  }
  return node->Execute(context);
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
  if (!block->Declares() && context.InnermostFrame()) return block->RunWithoutFrame(context);
  block->RunBlock(context);
}
