// Loop statements.
#include "script/runtime/meta_loop.h"

#include "common/counted.h"
#include "common/script_exception.h"
#include "platform/trace.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/operators.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

namespace {

enum class BodyExit { kNormal, kContinue, kBreak };

// Runs a loop body; break and continue end here, every other signal passes on.
BodyExit RunBody(const CMetaFrame* body, CScriptContext& context) {
  if (!body) return BodyExit::kNormal;
  try {
    body->Execute(context);
  } catch (const CControlFlow& flow) {
    if (flow.kind == CF_BREAK) return BodyExit::kBreak;
    if (flow.kind == CF_CONTINUE) return BodyExit::kContinue;
    throw;
  }
  return BodyExit::kNormal;
}

bool ConditionHolds(const CMetaExpr* condition, CScriptContext& context) {
  return !condition || IsTrue(condition->Execute(context));
}

[[noreturn]] void RefuseCollection(const _vm_data& value) {
  platform::TraceText("each on unenumable object");
  if (value.type == VT_OBJECT && value.o) {
    platform::Trace("object:%p type:%s", static_cast<void*>(value.o), value.o->GetTypeName());
  }
  ThrowError("each on unenumable object");
}

}  // namespace

VmDataImpl CMetaFor::Execute(CScriptContext& context) const {
  ExecuteOrNull(initializer_.get(), context);
  while (ConditionHolds(condition_.get(), context)) {
    if (RunBody(body_.get(), context) == BodyExit::kBreak) break;
    ExecuteOrNull(step_.get(), context);
  }
  return NullValue();
}

VmDataImpl CMetaWhile::Execute(CScriptContext& context) const {
  if (postTest_) {
    for (;;) {
      BodyExit exit = RunBody(body_.get(), context);
      if (exit == BodyExit::kBreak) break;
      if (exit == BodyExit::kContinue) continue;
      if (!ConditionHolds(condition_.get(), context)) break;
    }
    return NullValue();
  }
  while (ConditionHolds(condition_.get(), context)) {
    if (RunBody(body_.get(), context) == BodyExit::kBreak) break;
  }
  return NullValue();
}

VmDataImpl CMetaEach::Execute(CScriptContext& context) const {
  if (!collection_) return NullValue();
  VmDataImpl value = collection_->Execute(context);
  IScriptEnumable* items = nullptr;
  if (value.type == VT_OBJECT && value.o && value.o->IsEnumable() == 1) {
    items = dynamic_cast<IScriptEnumable*>(value.o);
  }
  if (!items) RefuseCollection(value);
  const sstring& name = context.NameAt(name_);
  _vm_data out = VmNull();
  VmDataImpl it(*items->Iterator(&out));
  while (!items->IsEnd(it)) {
    ScriptFrame frame(context);
    out = VmNull();
    VmDataImpl element(*items->Each(&out, it));
    frame.DeclareVar(name, element);
    if (RunBody(body_.get(), context) == BodyExit::kBreak) break;
    out = VmNull();
    it = *items->NextIterator(&out, it);
  }
  return NullValue();
}
