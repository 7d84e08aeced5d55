// Function calls: parameters, the body, and what escapes the body.
#include "script/runtime/meta_function.h"

#include "common/script_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/user_object.h"

namespace {

void DeclareParameters(ScriptFrame& frame, CScriptContext& context, const OwnedNodeList<CMetaVar>& parameters,
                       int32_t argc, const _vm_data* argv) {
  const int32_t count = parameters.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const CMetaVar* parameter = parameters[i];
    if (!parameter) continue;
    NodeValue value(VmNull());
    if (i < argc) {
      value = argv[i];
    } else if (const CMetaExpr* initializer = parameter->GetInitializer()) {
      value = initializer->Execute(context);
    }
    frame.DeclareVar(context.NameId(parameter->GetName()), value);
  }
}

[[noreturn, gnu::cold, gnu::noinline]] void LeaveWithFlow(CScriptContext& context) {
  context.DumpCallStack();
  context.ThrowPendingFlow();
}

// What escaped the body: a thrown return gives its value, anything else records the
// call stack while the call's frame is still on it.
[[gnu::cold, gnu::noinline]] void BodyEscaped(CScriptContext& context, NodeValue& result) {
  try {
    throw;
  } catch (const CControlFlow& flow) {
    if (flow.kind != CF_RETURN) {
      context.DumpCallStack();
      throw;
    }
    result = flow.value;
  } catch (IScriptObject*) {
    context.DumpCallStack();
    throw;
  } catch (...) {
    context.DumpCallStack();
    ThrowError("unknown exception");
  }
}

// A flow raised by the body's own statements ends as a thrown one would.
inline void TakeBodyFlow(CScriptContext& context, NodeValue& result) {
  const int32_t kind = context.PendingFlow();
  if (kind == CF_RETURN) [[likely]] {
    result = context.TakeFlowValue();
  } else if (kind) {
    LeaveWithFlow(context);
  }
}

}  // namespace

CMetaFunction::CMetaFunction() = default;
CMetaFunction::~CMetaFunction() = default;

NodeValue CMetaFunction::CallLowered(CScriptContext& context, int32_t argc, const _vm_data* argv) const {
  if (context.PendingFlow()) [[unlikely]] return InvokePaused(context, nullptr, nullptr, this, argc, argv, nullptr);
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, this);
  return RunLowered(context, frame, argc, argv);
}

[[gnu::always_inline]] inline NodeValue CMetaFunction::RunLowered(CScriptContext& context, ScriptFrame& frame,
                                                                  int32_t argc, const _vm_data* argv) const {
  const LoweredFunction& lowered = *lowered_;
  const int32_t count = lowered.count;
  if (lowered.pushes && argc >= count) [[likely]] {
    // A new innermost frame and distinct names: each is a new variable.
    VariableStack& variables = context.Variables();
    const int32_t* names = lowered.parameters.data();
    for (int32_t i = 0; i < count; ++i) variables.Push(names[i], argv[i]);
  } else {
    DeclareParameters(frame, context, parameters_, argc, argv);
  }
  NodeValue result(VmNull());
  try {
    if (lowered.body) ::RunLowered(*lowered.body, context);
  } catch (...) {
    BodyEscaped(context, result);
  }
  TakeBodyFlow(context, result);
  return result;
}

NodeValue CMetaFunction::Invoke(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                 const CMetaFunction* function, int32_t argc, const _vm_data* argv,
                                 _UserObject* instance) const {
  if (context.PendingFlow()) [[unlikely]] {
    return InvokePaused(context, object, metaClass, function, argc, argv, instance);
  }
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, metaClass, function, object, instance);
  if (lowered_ && context.Lowered() && lowered_->module == context.GetModule()) [[likely]] {
    return RunLowered(context, frame, argc, argv);
  }
  return RunTree(context, frame, argc, argv);
}

NodeValue CMetaFunction::RunTree(CScriptContext& context, ScriptFrame& frame, int32_t argc,
                                  const _vm_data* argv) const {
  DeclareParameters(frame, context, parameters_, argc, argv);
  NodeValue result(VmNull());
  try {
    RunBlock(body_.get(), context);
  } catch (...) {
    BodyEscaped(context, result);
  }
  TakeBodyFlow(context, result);
  return result;
}

// A call made while a flow is pending (a "delete" run as a block's variables go)
// holds the flow aside until it is over, so the call's own blocks do not stop at it.
NodeValue CMetaFunction::InvokePaused(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                       const CMetaFunction* function, int32_t argc, const _vm_data* argv,
                                       _UserObject* instance) const {
  CScriptContext::FlowPause paused(context);
  return Invoke(context, object, metaClass, function, argc, argv, instance);
}

void CMetaFunction::Unserialize(mo_stream& stream) {
  name_ = stream.ReadName();
  stream.ReadList(parameters_);
  body_ = stream.ReadRequired<CMetaFrame>();
}

void CMetaFunction::Serialize(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteList(parameters_);
  stream.WriteObject(body_.get());
}
