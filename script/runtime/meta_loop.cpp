// Loop statements.
#include "script/runtime/meta_loop.h"

#include "common/counted.h"
#include "common/script_exception.h"
#include "platform/trace.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

namespace {

// kLeave: a return or throw raised in the body, which the loop lets pass.
enum class BodyExit { kNormal, kContinue, kBreak, kLeave };

// Runs a loop body; break and continue end here, every other signal passes on.
// A signal comes raised in the context from the body's own statements, or thrown
// when it left a function called in the body.
BodyExit RunBody(const CMetaFrame* body, CScriptContext& context) {
  // An absent body runs nothing and counts as a normal turn, so the loop goes on to its step or
  // condition.
  if (!body) return BodyExit::kNormal;
  try {
    RunBlock(body, context);
  } catch (const CControlFlow& flow) {
    // A break or continue thrown out of a function called in the body ends here just like a raised
    // one; every other thrown flow is rethrown to the enclosing handler.
    if (flow.kind == CF_BREAK) return BodyExit::kBreak;
    if (flow.kind == CF_CONTINUE) return BodyExit::kContinue;
    throw;
  }
  // Break and continue raised in the context are taken off it so the loop's next turn starts with
  // no flow pending; return and throw stay pending and end the loop as kLeave.
  switch (context.PendingFlow()) {
    case 0: return BodyExit::kNormal;
    case CF_BREAK: context.TakeFlowValue(); return BodyExit::kBreak;
    case CF_CONTINUE: context.TakeFlowValue(); return BodyExit::kContinue;
    default: return BodyExit::kLeave;
  }
}

// Break and a passing signal both end the loop.
bool EndsLoop(BodyExit exit) { return exit == BodyExit::kBreak || exit == BodyExit::kLeave; }

bool ConditionHolds(const CMetaExpr* condition, CScriptContext& context) {
  // Every loop kind tests its condition through this one call, so for, while and do ... when agree
  // on how a condition is judged.
  return TestCondition(condition, context, true);
}

[[noreturn]] void RefuseCollection(const _vm_data& value) {
  platform::TraceText("each on unenumable object");
  // Only a non-null object has an address and type name to trace; other values log just the
  // message before the throw.
  if (value.type == VT_OBJECT && value.o) {
    platform::Trace("object:%p type:%s", static_cast<void*>(value.o), value.o->GetTypeName());
  }
  ThrowError("each on unenumable object");
}

}  // namespace

IScriptEnumable* EnumableToWalk(const _vm_data& value) {
  // A non-object value skips the contract lookup; a null result always goes to RefuseCollection,
  // which never returns, so callers never get null.
  IScriptEnumable* items = value.type == VT_OBJECT ? ContractOf<IScriptEnumable>(value.o) : nullptr;
  if (!items) RefuseCollection(value);
  return items;
}

NodeValue CMetaFor::Execute(CScriptContext& context) const {
  // The initializer runs once, even when the condition fails at its first test.
  Evaluate(initializer_.get(), context);
  while (ConditionHolds(condition_.get(), context)) {
    // Each turn is counted against the run-time limit before its body runs.
    RunTimeLimit::Turn();
    // A continue still reaches the step below; break and a passing flow skip it.
    if (EndsLoop(RunBody(body_.get(), context))) break;
    Evaluate(step_.get(), context);
  }
  return NullValue();
}

NodeValue CMetaWhile::Execute(CScriptContext& context) const {
  // The post-test form runs the body at least once before the condition is first tested.
  if (postTest_) {
    for (;;) {
      RunTimeLimit::Turn();
      BodyExit exit = RunBody(body_.get(), context);
      if (EndsLoop(exit)) break;
      if (exit == BodyExit::kContinue) continue;
      if (!ConditionHolds(condition_.get(), context)) break;
    }
    return NullValue();
  }
  while (ConditionHolds(condition_.get(), context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody(body_.get(), context))) break;
  }
  return NullValue();
}

NodeValue CMetaEach::Execute(CScriptContext& context) const {
  if (!collection_) return NullValue();
  NodeValue value = collection_->Execute(context);
  // The lambda tells WalkEach to stop once the body breaks or lets a return or throw pass.
  WalkEach(context, value, context.NameId(name_), [&] { return EndsLoop(RunBody(body_.get(), context)); });
  return NullValue();
}

void CMetaFor::Unserialize(mo_stream& stream) {
  // Reads must follow Serialize's write order; the three parts may be absent, while the body is
  // required.
  initializer_ = stream.ReadChild<CMetaExpr>();
  condition_ = stream.ReadChild<CMetaExpr>();
  step_ = stream.ReadChild<CMetaExpr>();
  body_ = stream.ReadRequired<CMetaFrame>();
}

void CMetaFor::Serialize(mo_stream& stream) const {
  stream.WriteObject(initializer_.get());
  stream.WriteObject(condition_.get());
  stream.WriteObject(step_.get());
  stream.WriteObject(body_.get());
}

void CMetaWhile::Unserialize(mo_stream& stream) {
  // Only 1 marks do ... when; any other flag reads as a plain while.
  postTest_ = stream.ReadInt() == 1;
  condition_ = stream.ReadRequired<CMetaExpr>();
  body_ = stream.ReadRequired<CMetaFrame>();
}

void CMetaWhile::Serialize(mo_stream& stream) const {
  stream.WriteInt(postTest_ ? 1 : 0);
  stream.WriteObject(condition_.get());
  stream.WriteObject(body_.get());
}

void CMetaEach::Unserialize(mo_stream& stream) {
  // The loop variable's name comes first, matching Serialize.
  name_ = stream.ReadName();
  collection_ = stream.ReadChild<CMetaExpr>();
  body_ = stream.ReadRequired<CMetaFrame>();
}

void CMetaEach::Serialize(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteObject(collection_.get());
  stream.WriteObject(body_.get());
}
