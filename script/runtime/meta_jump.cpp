// Statements that leave by a control-flow signal.
#include "script/runtime/meta_jump.h"

#include "script/runtime/control_flow.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"

// Each raises its flow in the context; the enclosing blocks stop at it.
NodeValue CMetaBreak::Execute(CScriptContext& context) const {
  context.RaiseFlow(CF_BREAK, VmInt(0));
  return NullValue();
}

NodeValue CMetaContinue::Execute(CScriptContext& context) const {
  context.RaiseFlow(CF_CONTINUE, VmInt(0));
  return NullValue();
}

NodeValue CMetaValueJump::Execute(CScriptContext& context) const {
  context.RaiseFlow(flow_, Evaluate(value_.get(), context));
  return NullValue();
}

void CMetaValueJump::Unserialize(mo_stream& stream) { value_ = stream.ReadChild<CMetaExpr>(); }

void CMetaValueJump::Serialize(mo_stream& stream) const { stream.WriteObject(value_.get()); }
