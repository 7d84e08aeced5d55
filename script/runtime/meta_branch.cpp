// Branching statements.
#include "script/runtime/meta_branch.h"

#include "script/runtime/evaluate.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/operators.h"

NodeValue CMetaElse::Execute(CScriptContext& context) const {
  RunBlock(block_.get(), context);
  return NullValue();
}

NodeValue CMetaIf::Execute(CScriptContext& context) const {
  // When the condition is false and there is no else part, nothing runs.
  bool taken = TestCondition(condition_.get(), context, false);
  if (taken) {
    RunBlock(then_.get(), context);
  } else if (else_) {
    // The else part's own result is dropped; the if always gives null.
    else_->Execute(context);
  }
  return NullValue();
}

NodeValue CMetaSelect::Execute(CScriptContext& context) const {
  // The subject is evaluated once; case values are evaluated in list order only until one matches,
  // so later ones are never evaluated.
  NodeValue subject = Evaluate(subject_.get(), context);
  for (const CMetaCase* entry : cases_) {
    if (!entry) continue;
    NodeValue value = Evaluate(entry->GetValue(), context);
    // A case matches when the == operator applied to subject and value gives a true result.
    if (!IsTrue(EvaluateOperator(subject, value, OP_EQ))) continue;
    RunBlock(entry->GetBlock(), context);
    // The first match ends the select; later cases and the else part are skipped.
    return NullValue();
  }
  return ExecuteOrNull(else_.get(), context);
}

void CMetaElse::Unserialize(mo_stream& stream) { block_ = stream.ReadRequired<CMetaFrame>(); }

void CMetaElse::Serialize(mo_stream& stream) const { stream.WriteObject(block_.get()); }

// Read in the order Serialize writes; condition and then-block are read as required, the else part
// may be absent.
void CMetaIf::Unserialize(mo_stream& stream) {
  condition_ = stream.ReadRequired<CMetaExpr>();
  then_ = stream.ReadRequired<CMetaFrame>();
  else_ = stream.ReadChild<CMetaElse>();
}

void CMetaIf::Serialize(mo_stream& stream) const {
  stream.WriteObject(condition_.get());
  stream.WriteObject(then_.get());
  stream.WriteObject(else_.get());
}

void CMetaCase::Unserialize(mo_stream& stream) {
  value_ = stream.ReadRequired<CMetaExpr>();
  block_ = stream.ReadRequired<CMetaFrame>();
}

void CMetaCase::Serialize(mo_stream& stream) const {
  stream.WriteObject(value_.get());
  stream.WriteObject(block_.get());
}

// The case list sits between subject and else in the stream, matching Serialize.
void CMetaSelect::Unserialize(mo_stream& stream) {
  subject_ = stream.ReadRequired<CMetaExpr>();
  stream.ReadList(cases_);
  else_ = stream.ReadChild<CMetaElse>();
}

void CMetaSelect::Serialize(mo_stream& stream) const {
  stream.WriteObject(subject_.get());
  stream.WriteList(cases_);
  stream.WriteObject(else_.get());
}
