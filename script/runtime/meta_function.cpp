// Function calls: parameters, the body, and what escapes the body.
#include "script/runtime/meta_function.h"

#include "common/script_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/lowered_call.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/user_object.h"

namespace {

// A rarely taken path that dumps the call stack and then throws the pending flow; it never
// returns.
[[noreturn, gnu::cold, gnu::noinline]] void LeaveWithFlow(CScriptContext& context) {
  context.DumpCallStack();
  context.ThrowPendingFlow();
}

}  // namespace

// Must be called inside a catch handler, since it rethrows the current exception to sort it. A
// return flow becomes the result. Other control flows and thrown script objects are rethrown after
// the stack dump, and anything else becomes an "unknown exception" error.
void call_exit::BodyEscaped(CScriptContext& context, NodeValue& result) {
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

// A pending return supplies the result. Any other pending flow leaves the call through
// LeaveWithFlow. With nothing pending, the result is left as it is.
void call_exit::TakeBodyFlow(CScriptContext& context, NodeValue& result) {
  const int32_t kind = context.PendingFlow();
  if (kind == CF_RETURN) {
    result = context.TakeFlowValue();
  } else if (kind) {
    LeaveWithFlow(context);
  }
}

void call_exit::LeaveLocals(CScriptContext& context, int32_t locals, NodeValue& result) {
  // Releasing variables can run code, so a result not yet raised is parked as a pending return
  // first. This keeps it through the release. Plain locals need neither step.
  if (context.Variables().PlainFrom(locals)) return;
  if (!context.PendingFlow()) context.RaiseFlow(CF_RETURN, std::move(result));
  ReleaseVariablesFrom(context, locals);
}

// The same release as LeaveLocals, with the result left untouched.
void call_exit::DropLocals(CScriptContext& context, int32_t locals) {
  if (!context.Variables().PlainFrom(locals)) ReleaseVariablesFrom(context, locals);
}

void call_exit::PassBodyFlow(CScriptContext& context, NodeValue& result) {
  // An error a "delete" let out is thrown again as it came, as TakeBodyFlow throws it.
  if (context.PendingFlow() != CF_THROW || (context.PendingError() && !context.PendingOperatorError())) {
    return TakeBodyFlow(context, result);
  }
  context.DumpCallStack();
  result = NodeValue(MakeVm(VT_NONE));
}

namespace {

// Leaves a call's frame as the call leaves, unless told that the call goes on.
class FrameGuard {
 public:
  FrameGuard(CScriptContext& context, CallFrame& frame) : context_(context), frame_(frame) {}
  // Leave also runs while an exception unwinds through the guard.
  ~FrameGuard() {
    if (armed_) frame_.Leave(context_);
  }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
  void Disarm() { armed_ = false; }

 private:
  CScriptContext& context_;
  CallFrame& frame_;
  bool armed_ = true;
};

}  // namespace

// Must be called from a catch handler. Locals are dropped from first + locals when the function
// has them. A non-return exception leaves the frame through the guard as it propagates.
void call_exit::Escaped(const LoweredFunction& lowered, CScriptContext& context, CallFrame& frame, int32_t first,
                        NodeValue& result) {
  FrameGuard guard(context, frame);
  if (lowered.locals >= 0) DropLocals(context, first + lowered.locals);
  BodyEscaped(context, result);
  // A thrown return: the call goes on to leave with its value.
  guard.Disarm();
}

// The frame is left after LeaveBody, even when LeaveBody throws.
template <bool kPasses>
void call_exit::LeaveFrame(const LoweredFunction& lowered, CScriptContext& context, CallFrame& frame, int32_t first,
                           NodeValue& result) {
  FrameGuard guard(context, frame);
  LeaveBody<kPasses>(lowered, context, first, result);
}
// Both variants are instantiated here so that callers elsewhere can link against them.
template void call_exit::LeaveFrame<false>(const LoweredFunction&, CScriptContext&, CallFrame&, int32_t, NodeValue&);
template void call_exit::LeaveFrame<true>(const LoweredFunction&, CScriptContext&, CallFrame&, int32_t, NodeValue&);

// Arguments fill parameters by position, and extra arguments are ignored. A missing argument runs
// the parameter's initialiser, which can already see earlier parameters because they are declared
// first. A null entry is skipped but still uses up its argument index.
void CMetaFunction::DeclareParameters(ScriptFrame& frame, CScriptContext& context, int32_t argc,
                                      const _vm_data* argv) const {
  const int32_t count = parameters_.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const CMetaVar* parameter = parameters_[i];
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

CMetaFunction::CMetaFunction() = default;
CMetaFunction::~CMetaFunction() = default;

// The lowered path is tried first. With a flow pending, the call goes through InvokePaused.
// Otherwise the tree runs inside a call level and a frame scoped to this call.
NodeValue CMetaFunction::Invoke(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                 const CMetaFunction* function, int32_t argc, const _vm_data* argv,
                                 _UserObject* instance) const {
  if (RunsLowered(context)) [[likely]] return CallLowered(context, object, metaClass, instance, argc, argv);
  if (context.PendingFlow()) [[unlikely]] {
    return InvokePaused(context, object, metaClass, function, argc, argv, instance);
  }
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, metaClass, function, object, instance);
  return RunTree(context, frame, argc, argv);
}

// Parameters are declared in the new frame, and the lowered body then runs from the frame's first
// slot; LeaveBody settles the result and any pending flow.
NodeValue CMetaFunction::CallDeclaring(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                        _UserObject* instance, int32_t argc, const _vm_data* argv) const {
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, metaClass, this, object, instance);
  DeclareParameters(frame, context, argc, argv);
  NodeValue result = call_exit::RunBody(*lowered_, context, frame.GetFirstSlot());
  call_exit::LeaveBody(*lowered_, context, frame.GetFirstSlot(), result);
  return result;
}

// The result defaults to null. A thrown return sets it through BodyEscaped, and a pending return
// then replaces it in TakeBodyFlow.
NodeValue CMetaFunction::RunTree(CScriptContext& context, ScriptFrame& frame, int32_t argc,
                                  const _vm_data* argv) const {
  DeclareParameters(frame, context, argc, argv);
  NodeValue result(VmNull());
  try {
    RunBlock(body_.get(), context);
  } catch (...) {
    call_exit::BodyEscaped(context, result);
  }
  call_exit::TakeBodyFlow(context, result);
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

// The arguments sit on the variable stack from first to the top; for example, a count of 7 with
// first 5 gives two. They are copied out and dropped before Invoke declares them again in a frame
// of its own.
NodeValue CMetaFunction::EnterPaused(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                      _UserObject* instance, int32_t first) const {
  VariableStack& variables = context.Variables();
  ArgumentArray arguments;
  for (int32_t i = first; i < variables.GetCount(); ++i) arguments.Append(variables.ValueAt(i));
  variables.DropFrom(first);
  return Invoke(context, object, metaClass, this, arguments.GetCount(), arguments.GetData(), instance);
}

// The fields are read as name, parameter list, required body, the same order Serialize writes them
// in.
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
