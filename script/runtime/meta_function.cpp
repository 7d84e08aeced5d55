// Function calls: parameters, the body, and what escapes the body.
#include "script/runtime/meta_function.h"

#include "common/script_exception.h"
#include "script/runtime/call_arguments.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/flat_body.h"
#include "script/runtime/flat_method.h"
#include "script/runtime/linked_run.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/method_entry.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/user_object.h"

namespace {

// Out of line: a linked call that passes every parameter pushes them without it.
[[gnu::noinline]] void DeclareParameters(ScriptFrame& frame, CScriptContext& context, const OwnedNodeList<CMetaVar>& parameters,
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

enum class Ended { kRan, kFlow, kReturned };

// A linked call's body: a return hands its value back instead of raising a flow that
// the call takes again; a break or continue leaves as the flow the tree raises.
inline Ended EndOf(LinkedExit exit, CScriptContext& context, NodeValue& result) {
  if (exit == LinkedExit::kReturn) [[likely]] return Ended::kReturned;
  if (exit == LinkedExit::kNext) return Ended::kRan;
  RaiseLinkedExit(exit, context, result);
  return Ended::kFlow;
}

inline Ended RunLinked(const CMetaFrame& block, CScriptContext& context, NodeValue& result, const _UserObject* self) {
  return EndOf(self ? RunLinkedMethodBody(block, context, result, self) : RunLinkedBody(block, context, result),
               context, result);
}

[[noreturn, gnu::cold, gnu::noinline]] void LeaveWithFlow(CScriptContext& context) {
  context.DumpCallStack();
  context.ThrowPendingFlow();
}

}  // namespace

CMetaFunction::CMetaFunction() = default;
CMetaFunction::~CMetaFunction() = default;

void CMetaFunction::LinkFlat(const CMetaModule& module, bool method) {
  flat_.reset();
  flatMethod_.reset();
  flatModule_ = nullptr;
  methodModule_ = nullptr;
  guardLow_ = kNoGuard;
  guardSpan_ = 0;
  guardPasses_ = false;
  if (!body_ || !body_->IsLinked()) return;
  // A method's own form keeps to bodies that declare nothing; one that declares runs
  // the form of module functions, which makes the body's frame.
  if (method && !body_->Declares()) {
    flatMethod_ = std::make_unique<FlatMethodBody>(*body_, module);
  } else {
    flat_ = std::make_unique<FlatBody>(*body_, module);
    int64_t low = 0;
    int64_t high = 0;
    bool passes = false;
    if (linkedCount_ == 1 && flat_->LeadingGuard(firstParameterName_, low, high, passes)) {
      guardPasses_ = passes;
      guardLow_ = low;
      guardSpan_ = static_cast<uint64_t>(high - low);
    }
  }
  flatModule_ = &module;
  methodModule_ = flatMethod_ && linkedModule_ == &module ? &module : nullptr;
}

void CMetaFunction::LinkParameters(const CMetaModule& module) {
  linkedModule_ = nullptr;
  linkedCount_ = -1;
  parameterNames_.clear();
  for (const CMetaVar* parameter : parameters_) {
    if (!parameter) return;
    const int32_t name = module.NameId(parameter->GetName());
    for (int32_t earlier : parameterNames_) {
      if (earlier == name) return;
    }
    parameterNames_.push_back(name);
  }
  linkedModule_ = &module;
  linkedCount_ = static_cast<int32_t>(parameterNames_.size());
  firstParameterName_ = linkedCount_ ? parameterNames_[0] : CMetaModule::kNoName;
}

// The frame is new and innermost, and the names are distinct: each is a new variable.
template <bool kPlain>
void CMetaFunction::PushEachParameter(CScriptContext& context, const _vm_data* argv) const {
  VariableStack& variables = context.Variables();
  for (int32_t i = 0; i < linkedCount_; ++i) {
    if constexpr (kPlain) {
      variables.PushPlain(parameterNames_[i], argv[i]);
    } else {
      variables.Push(parameterNames_[i], argv[i]);
    }
  }
}

// RunMethod pushes many parameters from its caller's code.
template void CMetaFunction::PushEachParameter<false>(CScriptContext& context, const _vm_data* argv) const;

bool CMetaFunction::BodyEnded(LinkedExit exit, CScriptContext& context, NodeValue& result) {
  return EndOf(exit, context, result) == Ended::kReturned;
}

// As RunBody's catches: a thrown return gives its value, anything else records the
// call stack while the call's frame is still on it.
void CMetaFunction::BodyEscaped(CScriptContext& context, NodeValue& result) {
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

void CMetaFunction::TakeBodyFlow(CScriptContext& context, NodeValue& result) {
  const int32_t kind = context.PendingFlow();
  if (kind == CF_RETURN) {
    result = context.TakeFlowValue();
  } else if (kind) {
    LeaveWithFlow(context);
  }
}

// A lone parameter is pushed inline; the loop for the others stays out of the call's
// way, so the call keeps fewer registers to save.
template <bool kPlain>
[[gnu::always_inline]] inline void CMetaFunction::PushParameters(CScriptContext& context, const _vm_data* argv) const {
  if (linkedCount_ != 1) [[unlikely]] return PushEachParameter<kPlain>(context, argv);
  if constexpr (kPlain) {
    context.Variables().PushPlain(firstParameterName_, argv[0]);
  } else {
    context.Variables().Push(firstParameterName_, argv[0]);
  }
}

inline bool CMetaFunction::PushesArguments(const CScriptContext& context, int32_t argc) const {
  return linkedModule_ && argc >= linkedCount_ && context.Linked() &&
         context.GetModule() == linkedModule_;
}

template <CMetaFunction::Run kRun>
[[gnu::always_inline]] inline NodeValue CMetaFunction::RunBody(CScriptContext& context, const _UserObject* self) const {
  NodeValue result(VmNull());
  // Whatever leaves the body other than return records the call stack while
  // this call's frame is still on it.
  bool returned = false;
  try {
    if constexpr (kRun == Run::kMethod) {
      // The run is linked and of the module the parameters were linked in, as was the method's form.
      if (flatMethod_ && flatModule_ == linkedModule_) [[likely]] {
        returned = EndOf(flatMethod_->Run(context, result, *self), context, result) == Ended::kReturned;
      } else if (body_ && !body_->Declares() && context.Linked()) {
        returned = RunLinked(*body_, context, result, self) == Ended::kReturned;
      } else {
        RunBlock(body_.get(), context);
      }
    } else if constexpr (kRun == Run::kPastGuard) {
      returned = EndOf(flat_->RunPastGuard(context, result), context, result) == Ended::kReturned;
    } else if (flat_ && (kRun == Run::kFlatModule || (context.Linked() && context.GetModule() == flatModule_))) [[likely]] {
      returned = EndOf(flat_->Run(context, result), context, result) == Ended::kReturned;
    } else if (body_ && !body_->Declares() && context.Linked()) {
      returned = RunLinked(*body_, context, result, self) == Ended::kReturned;
    } else {
      RunBlock(body_.get(), context);
    }
  } catch (...) {
    BodyEscaped(context, result);
  }
  if (!returned) {
    // A flow raised by the body's own statements ends as a thrown one would.
    const int32_t kind = context.PendingFlow();
    if (kind == CF_RETURN) [[likely]] {
      result = context.TakeFlowValue();
    } else if (kind) {
      LeaveWithFlow(context);
    }
  }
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
  if (PushesArguments(context, argc)) {
    PushParameters<false>(context, argv);
  } else {
    DeclareParameters(frame, context, parameters_, argc, argv);
  }
  return RunBody<Run::kAny>(context);
}

// A call made while a flow is pending (a "delete" run as a block's variables go)
// holds the flow aside until it is over, so the call's own blocks do not stop at it.
NodeValue CMetaFunction::InvokePaused(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                       const CMetaFunction* function, int32_t argc, const _vm_data* argv,
                                       _UserObject* instance) const {
  CScriptContext::FlowPause paused(context);
  return Invoke(context, object, metaClass, function, argc, argv, instance);
}

NodeValue CMetaFunction::InvokeLinked(CScriptContext& context, const OwnedNodeList<CMetaExpr>& arguments) const {
  // Every argument runs in the caller's frame before the callee's exists.
  FixedArguments argv;
  int32_t i = 0;
  for (const CMetaExpr* argument : arguments) {
    if (IsLinkedText(argument, context)) [[unlikely]] {
      argv.Borrow(i++, LinkedText(argument, context));
      continue;
    }
    argv.Adopt(i++, Evaluate(argument, context));
  }
  return CallLinked(context, i, argv.GetData());
}

// Only linked runs of the module the call was linked in come here (InvokeLinked, CallFlat),
// which is the module of the callee's flat body. push puts the parameters into the new frame.
template <CMetaFunction::Run kRun, class Push>
[[gnu::always_inline]] inline NodeValue CMetaFunction::Enter(CScriptContext& context, Push push) const {
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, this);
  push();
  return RunBody<kRun>(context);
}

template <bool kPlain>
[[gnu::always_inline]] inline NodeValue CMetaFunction::Call(CScriptContext& context, int32_t argc, const _vm_data* argv) const {
  if (context.PendingFlow()) [[unlikely]] {
    return InvokePaused(context, nullptr, nullptr, this, argc, argv, nullptr);
  }
  return Enter<Run::kFlatModule>(context, [&] { PushParameters<kPlain>(context, argv); });
}

NodeValue CMetaFunction::CallLinked(CScriptContext& context, int32_t argc, const _vm_data* argv) const {
  return Call<false>(context, argc, argv);
}

NodeValue CMetaFunction::CallFlat(const FlatExpr& call, CScriptContext& context) {
  FixedArguments argv;
  int32_t i = 0;
  for (const FlatExpr* argument : call.arguments) {
    // A plain record holds no reference: nothing to count or release.
    _vm_data record;
    if (argument->plain && argument->plain(*argument, context, record)) [[likely]] {
      argv.Borrow(i++, record);
      continue;
    }
    if (argument->text) [[unlikely]] {
      argv.Borrow(i++, LinkedText(argument->node, context));
      continue;
    }
    argv.Adopt(i++, argument->value(*argument, context));
  }
  return call.callee->Call<false>(context, i, argv.GetData());
}

template <int32_t kCode>
NodeValue CMetaFunction::CallWithOwnWithInt(const FlatExpr& call, CScriptContext& context) {
  // A plain record needs no count and no release; reading it has no effect, so the
  // general way may start over.
  _vm_data argument;
  if (!PlainOwnWithInt<kCode>(*call.arguments[0], context, argument)) [[unlikely]] return CallFlat(call, context);
  // The link pass chose this call for a callee of one linked parameter.
  const CMetaFunction& callee = *call.callee;
  const int32_t value = argument.i;
  if (context.PendingFlow()) [[unlikely]] return callee.CallWithInt(context, value);
  // "if (n < 2) return n; end" opens the body and holds for value: the call gives value
  // back at once, as nothing the body would run can be seen. The depth check stays.
  if (static_cast<uint64_t>(value - callee.guardLow_) <= callee.guardSpan_) {
    CScriptContext::CallLevel level(context);
    return NodeValue(VmInt(value));
  }
  // The int goes straight into the parameter's slot: nothing else runs between.
  const auto push = [&] { context.Variables().PushInt(callee.firstParameterName_, value); };
  // Past it, the guard does nothing when it has no else: the body goes on after it.
  if (callee.guardPasses_) return callee.Enter<Run::kPastGuard>(context, push);
  return callee.Enter<Run::kFlatModule>(context, push);
}

NodeValue CMetaFunction::CallWithInt(CScriptContext& context, int32_t value) const {
  const _vm_data argument = VmInt(value);
  return Call<true>(context, 1, &argument);
}

CMetaFunction::FlatCall CMetaFunction::CallWithOwnWithIntFor(int32_t code) {
  switch (code) {
    case OP_ADD: return CallWithOwnWithInt<OP_ADD>;
    case OP_SUB: return CallWithOwnWithInt<OP_SUB>;
    case OP_MUL: return CallWithOwnWithInt<OP_MUL>;
    default: return CallWithOwnWithInt<kAnyCode>;
  }
}

NodeValue CMetaFunction::InvokeMethod(CScriptContext& context, _UserObject* instance, const CMetaClass* metaClass,
                                       int32_t argc, const _vm_data* argv) const {
  // The run is linked, so its module is the one the parameters were linked for or none.
  if (context.PendingFlow() || linkedModule_ != context.GetModule() || argc < linkedCount_) [[unlikely]] {
    return Invoke(context, instance, metaClass, this, argc, argv, instance);
  }
  CScriptContext::CallLevel level(context);
  ScriptFrame frame(context, metaClass, this, instance, instance);
  PushParameters<false>(context, argv);
  // A method's body runs its own pre-decoded form, or the statement walk made for methods.
  return RunBody<Run::kMethod>(context, instance);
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
