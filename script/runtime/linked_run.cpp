// The linked form's statement runner.
#include "script/runtime/linked_run.h"

#include "script/runtime/evaluate.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/meta_loop.h"
#include "script/runtime/meta_var.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

namespace {

inline LinkedExit RunStatement(const CMetaObject* statement, int32_t type, CScriptContext& context, NodeValue& result);

// A flow left pending by what just ran (a "delete" that failed as a value went) stops
// the block, as the tree's check after each statement does.
inline LinkedExit Checked(CScriptContext& context) {
  return context.PendingFlow() ? LinkedExit::kRaised : LinkedExit::kNext;
}

// A block the link pass has not seen (of a module run in another's context) runs on the
// tree, its flows raised.
[[gnu::noinline, gnu::cold]] LinkedExit OnTree(const CMetaFrame& block, CScriptContext& context, bool framed) {
  if (framed) {
    block.RunBlock(context);
  } else {
    block.RunWithoutFrame(context);
  }
  return Checked(context);
}

// "x = value" with a plain value stored in place; anything else as the tree runs it.
[[gnu::always_inline]] inline void Assign(const CMetaExprAssignLocal& assign, CScriptContext& context) {
  const CMetaExpr* expression = assign.GetValue();
  if (!expression) {
    assign.Execute(context);
    return;
  }
  if (expression->GetReach() == CMetaExpr::Reach::kCompute &&
      static_cast<const CMetaExprBinary*>(expression)->UpdatePlain(context, assign.GetName(), assign.GetLinkedSlot())) {
    return;
  }
  _vm_data value;
  if (!EvaluatePlain(expression, context, value)) {
    assign.Execute(context);
    return;
  }
  // Without the variable the store is dropped.
  const int32_t slot = FindLinkedVariable(context, assign.GetName(), assign.GetLinkedSlot());
  if (slot >= 0) context.Variables().Store(slot, value);
}

// An expression run for its effect: a for loop's first and third part.
inline void RunEffect(const CMetaExpr* expression, CScriptContext& context) {
  if (!expression) return;
  if (expression->GetMetaType() == MT_EXPR_ASSIGN_LOCAL) {
    return Assign(*static_cast<const CMetaExprAssignLocal*>(expression), context);
  }
  Evaluate(expression, context);
}

[[gnu::always_inline]] inline bool Holds(const CMetaExpr* condition, CScriptContext& context, bool absent) {
  if (!condition) return absent;
  if (condition->GetReach() == CMetaExpr::Reach::kCompare) {
    // "i < 10" and the like, tested without making the value.
    const int32_t holds = static_cast<const CMetaExprBinary*>(condition)->TestVariableInt(context);
    if (holds >= 0) return holds != 0;
  }
  _vm_data value;
  if (EvaluatePlain(condition, context, value)) return IsTrue(value);
  return TestCondition(condition, context, absent);
}

LinkedExit RunFrameless(const CMetaFrame& block, CScriptContext& context, NodeValue& result) {
  if (!block.IsLinked()) [[unlikely]] return OnTree(block, context, false);
  for (const CMetaFrame::TypedStatement& statement : block.GetTypedStatements()) {
    const LinkedExit exit = RunStatement(statement.node, statement.type, context, result);
    if (exit != LinkedExit::kNext) return exit;
  }
  return LinkedExit::kNext;
}

// Method calls and member stores standing as statements run as themselves: going
// through RunStatement would cost its frame for a single virtual call.
inline bool RunsAsExpression(int32_t type) { return type == MT_EXPR_OBJECT_CALL || type == MT_EXPR_SET_PROP; }

// A loop body's statements: assignments, most of what it holds, run here without a call
// of their own.
[[gnu::always_inline]] inline LinkedExit RunLoopStatements(const CMetaFrame& block, CScriptContext& context, NodeValue& result) {
  if (!block.IsLinked()) [[unlikely]] return OnTree(block, context, false);
  for (const CMetaFrame::TypedStatement& statement : block.GetTypedStatements()) {
    if (statement.type == MT_EXPR_ASSIGN_LOCAL) {
      Assign(*static_cast<const CMetaExprAssignLocal*>(statement.node), context);
      if (context.PendingFlow()) return LinkedExit::kRaised;
      continue;
    }
    if (RunsAsExpression(statement.type)) {
      statement.node->Execute(context);
      if (context.PendingFlow()) return LinkedExit::kRaised;
      continue;
    }
    const LinkedExit exit = RunStatement(statement.node, statement.type, context, result);
    if (exit != LinkedExit::kNext) return exit;
  }
  return LinkedExit::kNext;
}

// As CMetaFrame::RunStatements: each "var" makes its variable before its initialiser
// runs. An exit leaves as a raised flow, so the variables go with the flow pending as
// they do on the tree.
LinkedExit RunInFrame(const CMetaFrame& block, CScriptContext& context, ScriptFrame& frame, NodeValue& result) {
  for (const CMetaFrame::TypedStatement& typed : block.GetTypedStatements()) {
    const CMetaObject* statement = typed.node;
    if (typed.type == MT_VAR) {
      const auto* declaration = static_cast<const CMetaVar*>(statement);
      const int32_t name = context.NameId(declaration->GetName());
      frame.DeclareVar(name, VmNull());
      if (const CMetaExpr* initializer = declaration->GetInitializer()) {
        NodeValue value = initializer->Execute(context);
        frame.SetFrameVar(name, value);
      }
      continue;
    }
    const LinkedExit exit = RunStatement(statement, typed.type, context, result);
    if (exit == LinkedExit::kNext) continue;
    RaiseLinkedExit(exit, context, result);
    return LinkedExit::kRaised;
  }
  return LinkedExit::kNext;
}

[[gnu::noinline]] LinkedExit RunFramed(const CMetaFrame& block, CScriptContext& context, NodeValue& result) {
  if (!block.IsLinked()) [[unlikely]] return OnTree(block, context, true);
  LinkedExit exit;
  {
    ScriptFrame frame(context);
    exit = RunInFrame(block, context, frame, result);
  }
  // A "delete" run as the variables went may have failed.
  return exit == LinkedExit::kNext ? Checked(context) : exit;
}

// A block a branch took; an empty one still stops at a flow its condition left.
[[gnu::noinline]] LinkedExit RunTaken(const CMetaFrame* block, CScriptContext& context, NodeValue& result) {
  const LinkedExit exit = RunLinkedBlock(block, context, result);
  return exit == LinkedExit::kNext ? Checked(context) : exit;
}

// One pass of a loop's body, as the tree's RunBody: break and continue come back as
// codes, whether the body's statements gave them, raised them, or a function called in
// the body threw them; every other flow stays pending (kRaised).
[[gnu::always_inline]] inline LinkedExit RunLoopBody(const CMetaFrame* body, CScriptContext& context, NodeValue& result) {
  if (!body) return LinkedExit::kNext;
  LinkedExit exit;
  try {
    // Most bodies declare nothing and run without a frame of their own.
    exit = !body->Declares() && context.InnermostFrame() ? RunLoopStatements(*body, context, result)
                                                         : RunLinkedBlock(body, context, result);
  } catch (const CControlFlow& flow) {
    if (flow.kind == CF_BREAK) return LinkedExit::kBreak;
    if (flow.kind == CF_CONTINUE) return LinkedExit::kContinue;
    throw;
  }
  if (exit != LinkedExit::kNext && exit != LinkedExit::kRaised) return exit;
  switch (context.PendingFlow()) {
    case 0: return LinkedExit::kNext;
    case CF_BREAK: context.TakeFlowValue(); return LinkedExit::kBreak;
    case CF_CONTINUE: context.TakeFlowValue(); return LinkedExit::kContinue;
    default: return LinkedExit::kRaised;
  }
}

// Break ends the loop quietly; a return or a pending flow ends it and goes on out.
inline bool EndsLoop(LinkedExit exit) { return exit == LinkedExit::kReturn || exit == LinkedExit::kRaised; }

// A variable of a fused loop, by the frame that holds it: the frames below the loop
// stay as they are while it runs, though their first slots may move.
class LoopVariable {
 public:
  LoopVariable(const LinkedSlot& linked, CScriptContext& context)
      : frame_(linked.depth >= 0 ? context.FrameFromTop(linked.depth) : nullptr),
        position_(linked.position),
        name_(linked.name) {}
  bool Found() const { return frame_ != nullptr; }
  // Its slot while it holds an int, else -1: the loop then runs that part as it is.
  // Only for a variable found.
  int32_t IntSlot(const VariableStack& variables) const {
    const int32_t slot = frame_->GetFirstSlot() + position_;
    if (slot >= variables.GetCount() || variables.NameAt(slot) != name_) return -1;
    return variables.ValueAt(slot).type == VT_INT ? slot : -1;
  }

 private:
  const ScriptFrame* frame_;
  int32_t position_;
  int32_t name_;
};

// A fused loop's condition and step when their variable holds no int: out of its way.
[[gnu::noinline, gnu::cold]] bool HoldsOnTree(const CMetaExpr* condition, CScriptContext& context) {
  return Holds(condition, context, true);
}
[[gnu::noinline, gnu::cold]] void StepOnTree(const CMetaExpr* step, CScriptContext& context) { RunEffect(step, context); }

// The relations a fused condition tests, one loop made for each.
template <int32_t kCode>
inline bool Relation(int32_t a, int32_t b) {
  if constexpr (kCode == OP_LT) return a < b;
  if constexpr (kCode == OP_LE) return a <= b;
  if constexpr (kCode == OP_GT) return a > b;
  if constexpr (kCode == OP_GE) return a >= b;
  if constexpr (kCode == OP_EQ) return a == b;
  if constexpr (kCode == OP_NE) return a != b;
}

// The loop with its condition and step on ints in place. A callee that stores into
// the variables by name stores into the same slots, which are read afresh each time;
// a part whose variable holds no int runs as it is.
template <int32_t kCode>
[[gnu::noinline]] LinkedExit RunFusedFor(const CMetaFor& loop, CScriptContext& context, NodeValue& result) {
  const FusedFor& fused = loop.GetFused();
  VariableStack& variables = context.Variables();
  const LoopVariable counter(fused.counter, context);
  const LoopVariable limit(fused.limit, context);
  const LoopVariable stepped(fused.stepVariable, context);
  const bool limitIsVariable = fused.limitIsVariable;
  const int32_t limitConstant = fused.limitConstant;
  // Wraps as two's complement, as the operator does.
  const auto delta = static_cast<uint32_t>(fused.stepConstant);
  const uint32_t step = fused.stepOperator == OP_ADD ? delta : 0u - delta;
  const CMetaExpr* condition = loop.GetCondition();
  const CMetaFrame* body = loop.GetBody();
  for (;;) {
    const int32_t at = counter.IntSlot(variables);
    const int32_t limitAt = limitIsVariable ? limit.IntSlot(variables) : 0;
    if (at >= 0 && limitAt >= 0) [[likely]] {
      const int32_t bound = limitIsVariable ? variables.ValueAt(limitAt).i : limitConstant;
      if (!Relation<kCode>(variables.ValueAt(at).i, bound)) break;
    } else if (!HoldsOnTree(condition, context)) {
      break;
    }
    const LinkedExit exit = RunLoopBody(body, context, result);
    if (exit == LinkedExit::kBreak) break;
    if (EndsLoop(exit)) return exit;
    const int32_t stepAt = stepped.IntSlot(variables);
    if (stepAt >= 0) [[likely]] {
      variables.Store(stepAt, VmInt(static_cast<int32_t>(static_cast<uint32_t>(variables.ValueAt(stepAt).i) + step)));
    } else {
      StepOnTree(loop.GetStep(), context);
    }
  }
  return Checked(context);
}

// The fused loop for the condition's relation; null when the loop has no fused form or
// one of its variables has no frame here.
using FusedRunner = LinkedExit (*)(const CMetaFor&, CScriptContext&, NodeValue&);
FusedRunner FusedRunnerOf(const CMetaFor& loop, CScriptContext& context) {
  const FusedFor& fused = loop.GetFused();
  if (!fused.compare || !fused.stepOperator) return nullptr;
  if (!LoopVariable(fused.counter, context).Found() || !LoopVariable(fused.stepVariable, context).Found()) return nullptr;
  if (fused.limitIsVariable && !LoopVariable(fused.limit, context).Found()) return nullptr;
  switch (fused.compare) {
    case OP_LT: return RunFusedFor<OP_LT>;
    case OP_LE: return RunFusedFor<OP_LE>;
    case OP_GT: return RunFusedFor<OP_GT>;
    case OP_GE: return RunFusedFor<OP_GE>;
    case OP_EQ: return RunFusedFor<OP_EQ>;
    case OP_NE: return RunFusedFor<OP_NE>;
    default: return nullptr;
  }
}

[[gnu::noinline]] LinkedExit RunFor(const CMetaFor& loop, CScriptContext& context, NodeValue& result) {
  RunEffect(loop.GetInitializer(), context);
  if (const FusedRunner fused = FusedRunnerOf(loop, context)) return fused(loop, context, result);
  const CMetaExpr* condition = loop.GetCondition();
  const CMetaFrame* body = loop.GetBody();
  const CMetaExpr* step = loop.GetStep();
  while (Holds(condition, context, true)) {
    const LinkedExit exit = RunLoopBody(body, context, result);
    if (exit == LinkedExit::kBreak) break;
    if (EndsLoop(exit)) return exit;
    RunEffect(step, context);
  }
  return Checked(context);
}

[[gnu::noinline]] LinkedExit RunWhile(const CMetaWhile& loop, CScriptContext& context, NodeValue& result) {
  const CMetaExpr* condition = loop.GetCondition();
  const CMetaFrame* body = loop.GetBody();
  if (loop.IsPostTest()) {
    for (;;) {
      const LinkedExit exit = RunLoopBody(body, context, result);
      if (exit == LinkedExit::kBreak) break;
      if (EndsLoop(exit)) return exit;
      // Continue in do ... when goes round again without the test.
      if (exit == LinkedExit::kContinue) continue;
      if (!Holds(condition, context, true)) break;
    }
    return Checked(context);
  }
  while (Holds(condition, context, true)) {
    const LinkedExit exit = RunLoopBody(body, context, result);
    if (exit == LinkedExit::kBreak) break;
    if (EndsLoop(exit)) return exit;
  }
  return Checked(context);
}

// The subject and the case's value go only after the block, as on the tree, and their
// "delete" may fail: an exit the block gave is raised before they go, so that a failure
// replaces it as it would the tree's flow.
LinkedExit RunSelected(const CMetaFrame* block, CScriptContext& context, NodeValue& result, const NodeValue& subject,
                       const NodeValue* value) {
  const LinkedExit exit = RunLinkedBlock(block, context, result);
  if (exit == LinkedExit::kNext || exit == LinkedExit::kRaised) return exit;
  if (!HoldsReference(subject) && !(value && HoldsReference(*value))) return exit;
  RaiseLinkedExit(exit, context, result);
  return LinkedExit::kRaised;
}

LinkedExit SelectCase(const CMetaSelect& select, CScriptContext& context, NodeValue& result) {
  NodeValue subject = Evaluate(select.GetSubject(), context);
  for (const CMetaCase* entry : select.GetCases()) {
    if (!entry) continue;
    NodeValue value = Evaluate(entry->GetValue(), context);
    if (!IsTrue(EvaluateOperator(subject, value, OP_EQ))) continue;
    return RunSelected(entry->GetBlock(), context, result, subject, &value);
  }
  const CMetaElse* otherwise = select.GetElse();
  return RunSelected(otherwise ? otherwise->GetBlock() : nullptr, context, result, subject, nullptr);
}

[[gnu::noinline]] LinkedExit RunSelect(const CMetaSelect& select, CScriptContext& context, NodeValue& result) {
  const LinkedExit exit = SelectCase(select, context, result);
  return exit == LinkedExit::kNext ? Checked(context) : exit;
}

inline LinkedExit Return(const CMetaReturn& statement, CScriptContext& context, NodeValue& result) {
  result = Evaluate(statement.GetValue(), context);
  if (!context.PendingFlow()) [[likely]] return LinkedExit::kReturn;
  // Whatever the value left pending, the return replaces, as on the tree.
  context.RaiseFlow(CF_RETURN, std::move(result));
  return LinkedExit::kRaised;
}

inline LinkedExit RunIf(const CMetaIf& branch, CScriptContext& context, NodeValue& result) {
  const CMetaFrame* taken;
  // "if (...) return x; end" needs no walk of its own.
  if (Holds(branch.GetCondition(), context, false)) {
    if (const CMetaReturn* only = branch.GetThenReturn()) return Return(*only, context, result);
    taken = branch.GetThenBlock();
  } else {
    if (const CMetaReturn* only = branch.GetElseReturn()) return Return(*only, context, result);
    const CMetaElse* otherwise = branch.GetElse();
    taken = otherwise ? otherwise->GetBlock() : nullptr;
  }
  if (!taken) return Checked(context);
  return RunTaken(taken, context, result);
}

// A break or continue over a flow still pending replaces it, as raising it would.
[[gnu::noinline]] LinkedExit Jump(LinkedExit exit, CScriptContext& context) {
  if (!context.PendingFlow()) return exit;
  context.RaiseFlow(static_cast<int32_t>(exit), NodeValue(VmInt(0)));
  return LinkedExit::kRaised;
}

inline LinkedExit RunStatement(const CMetaObject* statement, int32_t type, CScriptContext& context, NodeValue& result) {
  switch (type) {
    case MT_EXPR_ASSIGN_LOCAL:
      Assign(*static_cast<const CMetaExprAssignLocal*>(statement), context);
      return Checked(context);
    case MT_IF: return RunIf(*static_cast<const CMetaIf*>(statement), context, result);
    case MT_RETURN: return Return(*static_cast<const CMetaReturn*>(statement), context, result);
    case MT_FOR: return RunFor(*static_cast<const CMetaFor*>(statement), context, result);
    case MT_WHILE: return RunWhile(*static_cast<const CMetaWhile*>(statement), context, result);
    case MT_SELECT: return RunSelect(*static_cast<const CMetaSelect*>(statement), context, result);
    case MT_FRAME: return RunTaken(static_cast<const CMetaFrame*>(statement), context, result);
    case MT_BREAK: return Jump(LinkedExit::kBreak, context);
    case MT_CONTINUE: return Jump(LinkedExit::kContinue, context);
    default:
      statement->Execute(context);
      return Checked(context);
  }
}

// For the walk of a call's body, which keeps its own "if" and "return" inline.
[[gnu::noinline]] LinkedExit RunStatementOutOfLine(const CMetaObject* statement, int32_t type, CScriptContext& context,
                                                   NodeValue& result) {
  return RunStatement(statement, type, context, result);
}

}  // namespace

LinkedExit RunLinkedBlock(const CMetaFrame* block, CScriptContext& context, NodeValue& result) {
  if (!block) return LinkedExit::kNext;
  if (!block->Declares() && context.InnermostFrame()) return RunFrameless(*block, context, result);
  return RunFramed(*block, context, result);
}

LinkedExit RunLinkedStatement(const CMetaObject* statement, CScriptContext& context, NodeValue& result) {
  return RunStatement(statement, statement->GetMetaType(), context, result);
}

namespace {

// A call's body; a method's also runs its member stores and method calls as themselves
// and reads a returned member of its instance in place. Module functions keep the
// plainer walk, which their calls are tuned for.
template <bool kMethod>
[[gnu::always_inline]] inline LinkedExit RunBodyStatements(const CMetaFrame& block, CScriptContext& context,
                                                           NodeValue& result, const _UserObject* self) {
  if (!block.IsLinked()) [[unlikely]] return OnTree(block, context, false);
  for (const CMetaFrame::TypedStatement& typed : block.GetTypedStatements()) {
    const CMetaObject* statement = typed.node;
    const int32_t type = typed.type;
    if (type == MT_RETURN) {
      const auto& ending = *static_cast<const CMetaReturn*>(statement);
      if constexpr (kMethod) {
        if (const CMetaExprGetProp* member = ending.GetLinkedMember()) {
          if (member->ReadOwn(*self, context, result) && !context.PendingFlow()) [[likely]] return LinkedExit::kReturn;
        }
      }
      return Return(ending, context, result);
    }
    if constexpr (kMethod) {
      // The body's statements run in the call's own frame, whose instance is self.
      if (type == MT_EXPR_SET_PROP) {
        static_cast<const CMetaExprSetProp*>(statement)->RunInMethod(*self, context);
        if (context.PendingFlow()) return LinkedExit::kRaised;
        continue;
      }
      if (type == MT_EXPR_OBJECT_CALL) {
        statement->Execute(context);
        if (context.PendingFlow()) return LinkedExit::kRaised;
        continue;
      }
    }
    // A method's "if" runs out of line: a second inline copy of it costs the module
    // functions' walk its own inlining.
    const LinkedExit exit = !kMethod && type == MT_IF ? RunIf(*static_cast<const CMetaIf*>(statement), context, result)
                                                      : RunStatementOutOfLine(statement, type, context, result);
    if (exit != LinkedExit::kNext) return exit;
  }
  return LinkedExit::kNext;
}

}  // namespace

LinkedExit RunLinkedBody(const CMetaFrame& block, CScriptContext& context, NodeValue& result) {
  return RunBodyStatements<false>(block, context, result, nullptr);
}

LinkedExit RunLinkedMethodBody(const CMetaFrame& block, CScriptContext& context, NodeValue& result,
                               const _UserObject* self) {
  return RunBodyStatements<true>(block, context, result, self);
}

void RunLinkedFromTree(const CMetaObject* statement, CScriptContext& context) {
  NodeValue result(VmNull());
  LinkedExit exit;
  if (statement->GetMetaType() == MT_FRAME) {
    exit = RunLinkedBlock(static_cast<const CMetaFrame*>(statement), context, result);
  } else {
    exit = RunStatement(statement, statement->GetMetaType(), context, result);
  }
  RaiseLinkedExit(exit, context, result);
}

void RaiseLinkedExit(LinkedExit exit, CScriptContext& context, NodeValue& result) {
  switch (exit) {
    case LinkedExit::kBreak: return context.RaiseFlow(CF_BREAK, NodeValue(VmInt(0)));
    case LinkedExit::kContinue: return context.RaiseFlow(CF_CONTINUE, NodeValue(VmInt(0)));
    case LinkedExit::kReturn: return context.RaiseFlow(CF_RETURN, std::move(result));
    case LinkedExit::kNext:
    case LinkedExit::kRaised: return;
  }
}
