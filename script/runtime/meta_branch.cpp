// Branching statements.
#include "script/runtime/meta_branch.h"

#include "script/runtime/operators.h"

VmDataImpl CMetaElse::Execute(CScriptContext& context) const { return ExecuteOrNull(block_.get(), context); }

VmDataImpl CMetaIf::Execute(CScriptContext& context) const {
  bool taken = IsTrue(ExecuteOrNull(condition_.get(), context));
  if (taken) {
    ExecuteOrNull(then_.get(), context);
  } else if (else_) {
    else_->Execute(context);
  }
  return NullValue();
}

VmDataImpl CMetaSelect::Execute(CScriptContext& context) const {
  VmDataImpl subject = ExecuteOrNull(subject_.get(), context);
  for (const CMetaCase* entry : cases_) {
    if (!entry) continue;
    VmDataImpl value = ExecuteOrNull(entry->GetValue(), context);
    if (IsTrue(EvaluateOperator(subject, value, OP_EQ))) return ExecuteOrNull(entry->GetBlock(), context);
  }
  return ExecuteOrNull(else_.get(), context);
}
