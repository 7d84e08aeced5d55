// Blocks of statements.
#include "script/runtime/meta_frame.h"

#include "script/runtime/evaluate.h"
#include "script/runtime/meta_var.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

// Execute and Invoke differ only in whether a value is bound, and both give null.
NodeValue CMetaFrame::Execute(CScriptContext& context) const {
  Run(context, nullptr);
  return NullValue();
}

NodeValue CMetaFrame::Invoke(CScriptContext& context, NodeValue value) const {
  Run(context, &value);
  return NullValue();
}

void CMetaFrame::Run(CScriptContext& context, const _vm_data* bound) const {
  // A block that declares nothing runs in the frame below, so any bound value is unused there.
  // Otherwise a ScriptFrame is pushed that lasts only while the statements run.
  if (!declares_ && context.InnermostFrame()) return RunWithoutFrame(context);
  ScriptFrame frame(context);
  RunStatements(context, &frame, bound);
}

// Null entries are skipped. Declarations go into this frame, and the first one takes bound, with
// its initialiser not run; later declarations start as null.
void CMetaFrame::RunStatements(CScriptContext& context, ScriptFrame* frame, const _vm_data* bound) const {
  for (const CMetaObject* statement : statements_) {
    if (!statement) continue;
    if (statement->GetMetaType() != MT_VAR) {
      // Every statement other than a declaration is run for its effects, and its value is dropped.
      statement->Execute(context);
      // A break, continue, return or throw leaves the block here.
      if (context.PendingFlow()) return;
      continue;
    }
    const auto* declaration = static_cast<const CMetaVar*>(statement);
    const int32_t name = context.NameId(declaration->GetName());
    if (bound) {
      frame->DeclareVar(name, *bound);
      bound = nullptr;
      continue;
    }
    // Declared before the initialiser runs, so the initialiser sees the new null variable.
    frame->DeclareVar(name, VmNull());
    if (const CMetaExpr* initializer = declaration->GetInitializer()) {
      NodeValue value = initializer->Execute(context);
      // The initialiser's value is stored through this frame, not found again by name.
      frame->SetFrameVar(name, value);
    }
  }
}

// declares_ becomes true as soon as any declaration is appended, whether through loading or
// AddStatement.
void CMetaFrame::Append(CMetaObject* statement) {
  statements_.Append(statement);
  if (statement && statement->GetMetaType() == MT_VAR) declares_ = true;
}

// Each statement goes through Append, so declares_ reflects the loaded statements; absent entries
// keep their place.
void CMetaFrame::Unserialize(mo_stream& stream) {
  const int32_t count = stream.ReadCount();
  statements_.Reserve(count);
  for (int32_t i = 0; i < count; ++i) Append(stream.ReadObject().release());
}

void CMetaFrame::Serialize(mo_stream& stream) const { stream.WriteList(statements_); }
