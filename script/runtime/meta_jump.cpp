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

NodeValue CMetaThrow::Execute(CScriptContext& context) const {
  context.RaiseFlow(CF_THROW, Evaluate(value_.get(), context));
  return NullValue();
}

NodeValue CMetaReturn::Execute(CScriptContext& context) const {
  context.RaiseFlow(CF_RETURN, Evaluate(value_.get(), context));
  return NullValue();
}

void CMetaThrow::Unserialize(mo_stream& stream) { value_ = stream.ReadChild<CMetaExpr>(); }

void CMetaThrow::Serialize(mo_stream& stream) const { stream.WriteObject(value_.get()); }

void CMetaReturn::Unserialize(mo_stream& stream) { value_ = stream.ReadChild<CMetaExpr>(); }

void CMetaReturn::Serialize(mo_stream& stream) const { stream.WriteObject(value_.get()); }
