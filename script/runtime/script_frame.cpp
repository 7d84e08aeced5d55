// Frame records: pushed by construction, popped by destruction.
#include "script/runtime/script_frame.h"

#include "script/runtime/script_context.h"

ScriptFrame::ScriptFrame(CScriptContext& context) : context_(&context) {
  ScriptFrame* below = context.InnermostFrame();
  context.PushFrame(this);
  if (below) SetMethodContext(below->class_, below->function_, below->object_);
}

ScriptFrame::~ScriptFrame() {
  // Values go before the frame leaves the stack: releasing one may run script
  // code, which then finds this frame already empty.
  { VariableMap dying = std::move(variables_); }
  context_->PopFrame(this);
}

void ScriptFrame::SetMethodContext(const CMetaClass* metaClass, const CMetaFunction* function,
                                   IScriptObject* object) {
  class_ = metaClass;
  function_ = function;
  object_ = object;
}

void ScriptFrame::DeclareVar(const sstring& name, const _vm_data& value) {
  auto found = variables_.find(name);
  if (found != variables_.end()) {
    found->second = value;
    return;
  }
  variables_.emplace(name, VmDataImpl(value));
}

int32_t ScriptFrame::SetFrameVar(const char* name, const _vm_data& value) {
  auto found = variables_.find(name);
  if (found == variables_.end()) return 0;
  found->second = value;
  return 1;
}

const VmDataImpl* ScriptFrame::FindVar(const char* name) const {
  auto found = variables_.find(name);
  return found == variables_.end() ? nullptr : &found->second;
}
