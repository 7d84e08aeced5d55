// Statements that guard a block.
#include "script/runtime/meta_guard.h"

#include "common/counted.h"
#include "common/script_exception.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

namespace {

void RunTreeBlock(const void* block, CScriptContext& context) {
  RunBlock(static_cast<const CMetaFrame*>(block), context);
}

// "delete" of an object value; null for anything else. A script-class instance ends here
// once for all: its "delete" methods do not run again at its last release.
NodeValue Finish(const NodeValue& value) {
  if (value.type != VT_OBJECT || !value.o) return NullValue();
  if (_UserObject* instance = AsInstance(value.o); instance && instance->EndEarly()) return NullValue();
  _vm_data out = VmNull();
  return NodeValue(*value.o->Call(&out, "delete", 0, nullptr));
}

}  // namespace

bool RunGuarded(GuardedRun run, const void* block, CScriptContext& context, NodeValue& caught) {
  try {
    run(block, context);
    if (context.PendingFlow() != CF_THROW) return false;
    if (context.PendingOperatorError()) {
      const NodeValue error = context.TakeFlowValue();
      caught = TextValue(static_cast<CCompileException*>(error.o)->GetDescription());
      return true;
    }
    // An error a "delete" let out is caught as it was thrown.
    if (context.PendingError()) context.ThrowPendingFlow();
    caught = context.TakeFlowValue();
    return true;
  } catch (const CControlFlow& flow) {
    if (flow.kind != CF_THROW) throw;
    caught = flow.value;
  } catch (CCompileException* error) {
    sobject<CCompileException> dying(error);
    caught = TextValue(error->GetDescription());
  } catch (IScriptException* error) {
    caught = VmObject(error);
  } catch (IScriptObject* thrown) {
    // Not an exception object: only the fact of the error is kept.
    sobject<IScriptObject> dying(thrown);
    caught = TextValue("unknown error catched");
  } catch (...) {
    caught = TextValue("unknown error catched");
  }
  return true;
}

NodeValue CMetaTry::Execute(CScriptContext& context) const {
  NodeValue caught(VmNull());
  if (!RunGuarded(RunTreeBlock, block_.get(), context, caught)) return NullValue();
  // Outside the handlers, so errors of the catch block are not caught here.
  if (catchBlock_) catchBlock_->Invoke(context, std::move(caught));
  return NullValue();
}

NodeValue CMetaUsing::Execute(CScriptContext& context) const {
  NodeValue value = Evaluate(expression_.get(), context);
  try {
    RunBlock(block_.get(), context);
  } catch (const CControlFlow&) {
    Finish(value);
    throw;
  } catch (IScriptObject* thrown) {
    try {
      Finish(value);
    } catch (...) {
      // The later error wins; the earlier one would otherwise never be freed.
      sobject<IScriptObject> dying(thrown);
      throw;
    }
    throw;
  } catch (...) {
    Finish(value);
    ThrowError("unknown error");
  }
  if (const int32_t kind = context.PendingFlow()) {
    // Held aside while "delete" runs; should it fail, its error wins and the flow is dropped.
    NodeValue passing = context.TakeFlowValue();
    Finish(value);
    if (!context.PendingFlow()) context.RaiseFlow(kind, std::move(passing));
    return NullValue();
  }
  return Finish(value);
}

void CMetaTry::Unserialize(mo_stream& stream) {
  block_ = stream.ReadRequired<CMetaFrame>();
  catchBlock_ = stream.ReadRequired<CMetaFrame>();
  name_ = stream.ReadName();
}

void CMetaTry::Serialize(mo_stream& stream) const {
  stream.WriteObject(block_.get());
  stream.WriteObject(catchBlock_.get());
  stream.WriteInt(name_);
}

void CMetaUsing::Unserialize(mo_stream& stream) {
  expression_ = stream.ReadRequired<CMetaExpr>();
  block_ = stream.ReadRequired<CMetaFrame>();
}

void CMetaUsing::Serialize(mo_stream& stream) const {
  stream.WriteObject(expression_.get());
  stream.WriteObject(block_.get());
}
