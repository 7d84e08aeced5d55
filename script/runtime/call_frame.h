// A lowered call's frame, popped by the call rather than by scope: the common way out,
// a frame of plain values with no flow pending, then looks at the frame once, where a
// scoped frame looks again as it goes. Every other way out, a throw too, leaves it
// through Leave.
#pragma once

#include <cstdint>

#include "common/always_inline.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

class CallFrame {
 public:
  // Over the parameters the caller pushed from slot first on, once the call's level
  // is entered (CScriptContext::EnterCall).
  VY_ALWAYS_INLINE CallFrame(CScriptContext& context, const CMetaClass* metaClass, const CMetaFunction* function,
                             IScriptObject* object, _UserObject* instance, int32_t first)
      : frame_(context, metaClass, function, object, instance, first) {}
  // The frame stays pushed: the call leaves it by one of the ways below.
  ~CallFrame() {}
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // For a frame whose slots hold no reference (VariableStack::PlainFrom): they are cut
  // off unseen, then the frame and the call's level go.
  VY_ALWAYS_INLINE void LeavePlain(CScriptContext& context, int32_t first) {
    context.Variables().TruncatePlain(first);
    context.PopFrame(&frame_);
    context.LeaveCall();
  }
  // Any frame: its variables go as a scoped frame's go, then the frame and the level.
  void Leave(CScriptContext& context) {
    frame_.~ScriptFrame();
    context.LeaveCall();
  }

 private:
  union {
    ScriptFrame frame_;
  };
};
