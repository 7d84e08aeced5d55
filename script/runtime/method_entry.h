// A method call statement's frame and body, inline in the statement: the call's own
// function layer, with its register saves and its owning result handed back, goes.
#pragma once

#include "script/runtime/flat_method.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/user_object.h"
#include "script/runtime/variable_stack.h"

[[gnu::always_inline]] inline void CMetaFunction::RunMethod(CScriptContext& context, _UserObject* instance,
                                                            const CMetaClass* metaClass, int32_t argc,
                                                            const _vm_data* argv) const {
  if (context.PendingFlow() || methodModule_ != context.GetModule() || argc < linkedCount_) [[unlikely]] {
    InvokeMethod(context, instance, metaClass, argc, argv);
    return;
  }
  // The value goes once the frame is gone, as when the call hands it back.
  NodeValue result(VmNull());
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, metaClass, this, instance, instance);
  if (linkedCount_ == 1) [[likely]] {
    context.Variables().Push(firstParameterName_, argv[0]);
  } else {
    PushEachParameter<false>(context, argv);
  }
  bool returned = false;
  try {
    const LinkedExit exit = flatMethod_->Run(context, result, *instance);
    returned = exit == LinkedExit::kReturn || BodyEnded(exit, context, result);
  } catch (...) {
    BodyEscaped(context, result);
  }
  if (!returned) [[unlikely]] TakeBodyFlow(context, result);
}
