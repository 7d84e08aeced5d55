// Entering a function's lowered body. Inline, so that the operation that makes a call
// and the call itself are one machine frame: a script call then costs little more than
// its frame, its arguments and its body.
#pragma once

#include <cstdint>

#include "common/always_inline.h"
#include "common/vm_data.h"
#include "script/runtime/call_frame.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

namespace call_exit {

// What escaped the body: a thrown return gives its value, anything else records the
// call stack while the call's frame is still on it. From inside a catch handler.
[[gnu::cold, gnu::noinline]] void BodyEscaped(CScriptContext& context, NodeValue& result);
// A flow the body left pending: a return gives its value, anything else leaves the
// call as a thrown flow.
[[gnu::noinline]] void TakeBodyFlow(CScriptContext& context, NodeValue& result);
// TakeBodyFlow for a call whose caller takes a throw back as a pending flow: a throw
// stays pending, with the call stack recorded, and result is the record of type
// VT_NONE that tells the caller so.
[[gnu::cold, gnu::noinline]] void PassBodyFlow(CScriptContext& context, NodeValue& result);

// The body's own variables in the call's frame (LoweredFunction::locals) go as a frame
// of their own would let them go: before the parameters, with the return raised, so a
// "delete" they run finds the call returning. From slot locals on; none when it is < 0.
[[gnu::cold, gnu::noinline]] void LeaveLocals(CScriptContext& context, int32_t locals, NodeValue& result);
// From inside a catch handler: they go before the call takes what escaped the body.
[[gnu::cold, gnu::noinline]] void DropLocals(CScriptContext& context, int32_t locals);

// The body in tail form gives the returned value straight into the call's result; its
// call's parameters are the slots from first on.
VY_ALWAYS_INLINE inline NodeValue RunBody(const LoweredFunction& lowered, CScriptContext& context,
                                          int32_t first) {
  try {
    return lowered.body->eval(*lowered.body, context);
  } catch (...) {
    NodeValue result(VmNull());
    if (lowered.locals >= 0) DropLocals(context, first + lowered.locals);
    BodyEscaped(context, result);
    return result;
  }
}

// RunBody for a call in a CallFrame: what escapes the body (Escaped) leaves the frame
// when it leaves the call.
[[gnu::cold, gnu::noinline]] void Escaped(const LoweredFunction& lowered, CScriptContext& context, CallFrame& frame,
                                          int32_t first, NodeValue& result);
VY_ALWAYS_INLINE inline NodeValue RunBody(const LoweredFunction& lowered, CScriptContext& context, CallFrame& frame,
                                          int32_t first) {
  try {
    return lowered.body->eval(*lowered.body, context);
  } catch (...) {
    NodeValue result(VmNull());
    Escaped(lowered, context, frame, first, result);
    return result;
  }
}

// LeaveBody, then the frame goes, for the calls in a CallFrame that leave it otherwise
// than by ExitCall's common way.
template <bool kPasses>
[[gnu::noinline]] void LeaveFrame(const LoweredFunction& lowered, CScriptContext& context, CallFrame& frame,
                                  int32_t first, NodeValue& result);

// After the body of a call in a CallFrame: a frame of plain values and no flow pending
// is all that most calls leave, seen by one look at each. Parameters holding references
// go as a scoped frame lets them go, unless the body's own variables are to go first.
template <bool kPasses>
VY_ALWAYS_INLINE inline void ExitCall(const LoweredFunction& lowered, CScriptContext& context, CallFrame& frame,
                                       int32_t first, NodeValue& result) {
  if (!context.PendingFlow()) [[likely]] {
    if (context.Variables().PlainFrom(first)) [[likely]] return frame.LeavePlain(context, first);
    if (lowered.locals < 0) return frame.Leave(context);
  }
  LeaveFrame<kPasses>(lowered, context, frame, first, result);
}

// After the body: its own variables go, then a flow it left pending is taken (or, when
// kPasses, a throw is passed back to the caller). Only a frame holding a reference can
// have locals to release.
template <bool kPasses = false>
VY_ALWAYS_INLINE inline void LeaveBody(const LoweredFunction& lowered, CScriptContext& context, int32_t first,
                                       NodeValue& result) {
  if (!context.Variables().PlainFrom(first) && lowered.locals >= 0) [[unlikely]] {
    LeaveLocals(context, first + lowered.locals, result);
  }
  if (context.PendingFlow()) [[unlikely]] {
    if constexpr (kPasses) {
      PassBodyFlow(context, result);
    } else {
      TakeBodyFlow(context, result);
    }
  }
}

}  // namespace call_exit

inline bool CMetaFunction::RunsLowered(const CScriptContext& context) const {
  return lowered_ && context.Lowered() && lowered_->module == context.GetModule();
}

VY_ALWAYS_INLINE inline NodeValue CMetaFunction::CallLowered(CScriptContext& context, IScriptObject* object,
                                                             const CMetaClass* metaClass, _UserObject* instance,
                                                             int32_t argc, const _vm_data* argv,
                                                             bool held) const {
  if (context.PendingFlow()) [[unlikely]] {
    return InvokePaused(context, object, metaClass, this, argc, argv, instance);
  }
  const LoweredFunction& lowered = *lowered_;
  const int32_t count = lowered.count;
  // Parameters whose defaults are not all constants are declared as the tree declares them.
  if (!lowered.pushes || (argc < count && !lowered.defaults)) [[unlikely]] {
    return CallDeclaring(context, object, metaClass, instance, argc, argv);
  }
  context.EnterCall();
  VariableStack& variables = context.Variables();
  const int32_t first = variables.GetCount();
  try {
    // A new innermost frame and distinct names: each is a new variable; the missing
    // ones take their defaults, constants that need no frame to be made in.
    if (argc >= count) [[likely]] {
      variables.PushAll(lowered.parameters, argv, count, held);
    } else {
      variables.PushAll(lowered.parameters, argv, argc, held);
      variables.PushAll(lowered.parameters + argc, lowered.defaults + argc, count - argc, false);
    }
  } catch (...) {
    context.LeaveCall();
    throw;
  }
  CallFrame frame(context, metaClass, this, object, instance ? instance : object ? AsUserObject(object) : nullptr,
                  first);
  NodeValue result = call_exit::RunBody(lowered, context, frame, first);
  call_exit::ExitCall<false>(lowered, context, frame, first, result);
  return result;
}

template <int32_t kCount, bool kPasses>
VY_ALWAYS_INLINE inline NodeValue CMetaFunction::EnterLowered(CScriptContext& context, IScriptObject* object,
                                                              const CMetaClass* metaClass,
                                                              _UserObject* instance, int32_t first) const {
  if (context.PendingFlow()) [[unlikely]] return EnterPaused(context, object, metaClass, instance, first);
  return EnterNamed<kCount, kPasses>(context, object, metaClass, instance, first);
}

// Apart from EnterLowered so that its one named result is the caller's own: the body
// writes the returned value where the call's value goes.
template <int32_t kCount, bool kPasses>
VY_ALWAYS_INLINE inline NodeValue CMetaFunction::EnterNamed(CScriptContext& context, IScriptObject* object,
                                                            const CMetaClass* metaClass,
                                                            _UserObject* instance, int32_t first) const {
  context.EnterCall();
  const LoweredFunction& lowered = *lowered_;
  context.Variables().Name(first, lowered.parameters, kCount >= 0 ? kCount : lowered.count);
  CallFrame frame(context, metaClass, this, object, instance, first);
  NodeValue result = call_exit::RunBody(lowered, context, frame, first);
  call_exit::ExitCall<kPasses>(lowered, context, frame, first, result);
  return result;
}
