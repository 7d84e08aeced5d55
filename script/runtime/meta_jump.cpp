// Statements that leave by a control-flow signal.
#include "script/runtime/meta_jump.h"

#include "script/runtime/control_flow.h"

VmDataImpl CMetaBreak::Execute(CScriptContext&) const { throw CControlFlow(CF_BREAK); }

VmDataImpl CMetaContinue::Execute(CScriptContext&) const { throw CControlFlow(CF_CONTINUE); }

VmDataImpl CMetaThrow::Execute(CScriptContext& context) const {
  throw CControlFlow(CF_THROW, ExecuteOrNull(value_.get(), context));
}

VmDataImpl CMetaReturn::Execute(CScriptContext& context) const {
  throw CControlFlow(CF_RETURN, ExecuteOrNull(value_.get(), context));
}
