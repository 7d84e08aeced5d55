// Statements that leave by a control-flow signal.
#include "script/runtime/meta_jump.h"

#include "script/runtime/control_flow.h"
#include "script/runtime/mo_stream.h"

VmDataImpl CMetaBreak::Execute(CScriptContext&) const { throw CControlFlow(CF_BREAK); }

VmDataImpl CMetaContinue::Execute(CScriptContext&) const { throw CControlFlow(CF_CONTINUE); }

VmDataImpl CMetaThrow::Execute(CScriptContext& context) const {
  throw CControlFlow(CF_THROW, ExecuteOrNull(value_.get(), context));
}

VmDataImpl CMetaReturn::Execute(CScriptContext& context) const {
  throw CControlFlow(CF_RETURN, ExecuteOrNull(value_.get(), context));
}

void CMetaThrow::Unserialize(mo_stream& stream) { value_ = stream.ReadChild<CMetaExpr>(); }

void CMetaThrow::Serialize(mo_stream& stream) const { stream.WriteObject(value_.get()); }

void CMetaReturn::Unserialize(mo_stream& stream) { value_ = stream.ReadChild<CMetaExpr>(); }

void CMetaReturn::Serialize(mo_stream& stream) const { stream.WriteObject(value_.get()); }
