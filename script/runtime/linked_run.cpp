// The linked form's statement runner.
#include "script/runtime/linked_run.h"

#include <algorithm>

#include "script/runtime/evaluate.h"
#include "script/runtime/flat_assign.h"
#include "script/runtime/int_operators.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_call.h"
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
  if (const FlatAssign* flat = assign.GetFlat(); flat && flat->Run(context)) [[likely]] return;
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

// A loop body's statements: assignments, most of what it holds, run here without a call
// of their own.
[[gnu::always_inline]] inline LinkedExit RunLoopStatements(const CMetaFrame& block, CScriptContext& context, NodeValue& result) {
  if (!block.IsLinked()) [[unlikely]] return OnTree(block, context, false);
  // Statements are numbered before expressions, so one test tells the expressions apart.
  static_assert(MT_IF < MT_EXPR_HALT && MT_RETURN < MT_EXPR_HALT && MT_FOR < MT_EXPR_HALT && MT_WHILE < MT_EXPR_HALT &&
                MT_SELECT < MT_EXPR_HALT && MT_FRAME < MT_EXPR_HALT && MT_BREAK < MT_EXPR_HALT &&
                MT_CONTINUE < MT_EXPR_HALT && MT_EXPR_ASSIGN_LOCAL > MT_EXPR_HALT);
  for (const CMetaFrame::TypedStatement& statement : block.GetTypedStatements()) {
    const int32_t type = statement.type;
    if (type == MT_EXPR_ASSIGN_LOCAL) {
      Assign(*static_cast<const CMetaExprAssignLocal*>(statement.node), context);
    } else if (type == MT_EXPR_OBJECT_CALL && static_cast<const CMetaExprObjectCall*>(statement.node)->IsDecoded()) {
      static_cast<const CMetaExprObjectCall*>(statement.node)->RunAsStatement(context);
    } else if (type >= MT_EXPR_HALT) {
      // Method calls, member stores and the other expressions run as RunStatement runs
      // them, without its frame for a single virtual call.
      statement.node->Execute(context);
    } else {
      const LinkedExit exit = RunStatement(statement.node, type, context, result);
      if (exit != LinkedExit::kNext) return exit;
      continue;
    }
    if (context.PendingFlow()) return LinkedExit::kRaised;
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

// A break or continue pending after a pass ends it as a code, taken; any other flow
// stays pending (kRaised).
inline LinkedExit TakeLoopFlow(CScriptContext& context) {
  switch (context.PendingFlow()) {
    case 0: return LinkedExit::kNext;
    case CF_BREAK: context.TakeFlowValue(); return LinkedExit::kBreak;
    case CF_CONTINUE: context.TakeFlowValue(); return LinkedExit::kContinue;
    default: return LinkedExit::kRaised;
  }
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
  return TakeLoopFlow(context);
}

// A pass of a loop's body made of decoded method calls only, as RunLoopBody runs it.
[[gnu::always_inline]] inline LinkedExit RunCallPass(const CMetaFrame* body, CScriptContext& context) {
  try {
    for (const CMetaFrame::TypedStatement& call : body->GetTypedStatements()) {
      static_cast<const CMetaExprObjectCall*>(call.node)->RunAsStatement(context);
      if (context.PendingFlow()) [[unlikely]] return TakeLoopFlow(context);
    }
  } catch (const CControlFlow& flow) {
    if (flow.kind == CF_BREAK) return LinkedExit::kBreak;
    if (flow.kind == CF_CONTINUE) return LinkedExit::kContinue;
    throw;
  }
  return LinkedExit::kNext;
}

// A loop of int operations, when its variables are where the link pass found them and
// hold ints. It calls nothing and cannot fail, so nothing is left pending after it.
inline bool RanFlat(const FlatLoop& flat, CScriptContext& context) {
  _vm_data* variables[FlatLoop::kMaxVariables];
  if (context.PendingFlow() || !flat.Bind(context, variables)) return false;
  flat.Run(variables);
  return true;
}

// Break ends the loop quietly; a return or a pending flow ends it and goes on out.
inline bool EndsLoop(LinkedExit exit) { return exit == LinkedExit::kReturn || exit == LinkedExit::kRaised; }

// A variable of a fused loop, by the frame that holds it: the frames below the loop
// stay as they are while it runs. Its record is found again only when the stack's
// layout changed: slots below the end move or change names only then, since the frames
// that leave while the loop runs were all pushed after it started.
class LoopVariable {
 public:
  LoopVariable(const LinkedSlot& linked, CScriptContext& context)
      : frame_(linked.depth >= 0 ? context.FrameFromTop(linked.depth) : nullptr),
        position_(linked.position),
        name_(linked.name) {}
  bool Found() const { return frame_ != nullptr; }
  // Its record while it holds an int, else null: the loop then runs that part as it is.
  // Only for a variable found.
  _vm_data* IntRecord(VariableStack& variables) {
    if (!record_ || variables.Layout() != layout_) [[unlikely]] Bind(variables);
    return record_ && record_->type == VT_INT ? record_ : nullptr;
  }

 private:
  void Bind(VariableStack& variables) {
    const int32_t slot = frame_->GetFirstSlot() + position_;
    record_ = slot < variables.GetCount() && variables.NameAt(slot) == name_ ? variables.PlainAt(slot) : nullptr;
    layout_ = variables.Layout();
  }

  const ScriptFrame* frame_;
  int32_t position_;
  int32_t name_;
  _vm_data* record_ = nullptr;
  uint32_t layout_ = 0;
};

// A fused loop's condition and step when their variable holds no int: out of its way.
[[gnu::noinline, gnu::cold]] bool HoldsOnTree(const CMetaExpr* condition, CScriptContext& context) {
  return Holds(condition, context, true);
}
[[gnu::noinline, gnu::cold]] void StepOnTree(const CMetaExpr* step, CScriptContext& context) { RunEffect(step, context); }

// The loop with its condition and step on ints in place. A callee that stores into
// the variables by name stores into the same slots, which are read afresh each time;
// a part whose variable holds no int runs as it is. kCalls: the body is decoded method
// calls only (CallsOnly), run without asking each statement its kind.
template <int32_t kCode, bool kCalls>
[[gnu::noinline]] LinkedExit RunFusedFor(const CMetaFor& loop, CScriptContext& context, NodeValue& result) {
  const FusedFor& fused = loop.GetFused();
  VariableStack& variables = context.Variables();
  LoopVariable counter(fused.counter, context);
  LoopVariable limit(fused.limit, context);
  LoopVariable steppedVariable(fused.stepVariable, context);
  const bool limitIsVariable = fused.limitIsVariable;
  const int32_t limitConstant = fused.limitConstant;
  // Wraps as two's complement, as the operator does.
  const auto delta = static_cast<uint32_t>(fused.stepConstant);
  const uint32_t step = fused.stepOperator == OP_ADD ? delta : 0u - delta;
  const CMetaExpr* condition = loop.GetCondition();
  const CMetaFrame* body = loop.GetBody();
  // Nothing runs between the step and the next test: a counter the step just left as
  // an int is tested from the record the step wrote.
  const bool counterStepped = fused.counter.depth == fused.stepVariable.depth &&
                              fused.counter.position == fused.stepVariable.position &&
                              fused.counter.name == fused.stepVariable.name;
  const _vm_data* stepped = nullptr;
  for (;;) {
    RunTimeLimit::Turn();
    const _vm_data* at = stepped ? stepped : counter.IntRecord(variables);
    const _vm_data* limitAt = limitIsVariable ? limit.IntRecord(variables) : at;
    if (at && limitAt) [[likely]] {
      const int32_t bound = limitIsVariable ? limitAt->i : limitConstant;
      if (!ApplyInt<kCode>(at->i, bound)) break;
    } else if (!HoldsOnTree(condition, context)) {
      break;
    }
    const LinkedExit exit = kCalls ? RunCallPass(body, context) : RunLoopBody(body, context, result);
    if (exit == LinkedExit::kBreak) break;
    if (EndsLoop(exit)) return exit;
    // An int record holds no reference, so the new int replaces it as Store would.
    if (_vm_data* stepAt = steppedVariable.IntRecord(variables)) [[likely]] {
      *stepAt = VmInt(static_cast<int32_t>(static_cast<uint32_t>(stepAt->i) + step));
      stepped = counterStepped ? stepAt : nullptr;
    } else {
      StepOnTree(loop.GetStep(), context);
      stepped = nullptr;
    }
  }
  return Checked(context);
}

// True when the loop's body is decoded method calls only, run in the running frame.
bool CallsOnly(const CMetaFor& loop, const CScriptContext& context) {
  const CMetaFrame* body = loop.GetBody();
  if (!body || body->Declares() || !body->IsLinked() || !context.InnermostFrame()) return false;
  const std::vector<CMetaFrame::TypedStatement>& statements = body->GetTypedStatements();
  return !statements.empty() && std::all_of(statements.begin(), statements.end(), [](const auto& statement) {
    return statement.type == MT_EXPR_OBJECT_CALL && static_cast<const CMetaExprObjectCall*>(statement.node)->IsDecoded();
  });
}

template <int32_t kCode>
LinkedExit RunFusedForm(const CMetaFor& loop, CScriptContext& context, NodeValue& result) {
  if (CallsOnly(loop, context)) return RunFusedFor<kCode, true>(loop, context, result);
  return RunFusedFor<kCode, false>(loop, context, result);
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
    case OP_LT: return RunFusedForm<OP_LT>;
    case OP_LE: return RunFusedForm<OP_LE>;
    case OP_GT: return RunFusedForm<OP_GT>;
    case OP_GE: return RunFusedForm<OP_GE>;
    case OP_EQ: return RunFusedForm<OP_EQ>;
    case OP_NE: return RunFusedForm<OP_NE>;
    default: return nullptr;
  }
}

[[gnu::noinline]] LinkedExit RunFor(const CMetaFor& loop, CScriptContext& context, NodeValue& result) {
  RunEffect(loop.GetInitializer(), context);
  if (const FlatLoop* flat = loop.GetFlat(); flat && RanFlat(*flat, context)) return LinkedExit::kNext;
  if (const FusedRunner fused = FusedRunnerOf(loop, context)) return fused(loop, context, result);
  const CMetaExpr* condition = loop.GetCondition();
  const CMetaFrame* body = loop.GetBody();
  const CMetaExpr* step = loop.GetStep();
  while (Holds(condition, context, true)) {
    RunTimeLimit::Turn();
    const LinkedExit exit = RunLoopBody(body, context, result);
    if (exit == LinkedExit::kBreak) break;
    if (EndsLoop(exit)) return exit;
    RunEffect(step, context);
  }
  return Checked(context);
}

[[gnu::noinline]] LinkedExit RunWhile(const CMetaWhile& loop, CScriptContext& context, NodeValue& result) {
  if (const FlatLoop* flat = loop.GetFlat(); flat && RanFlat(*flat, context)) return LinkedExit::kNext;
  const CMetaExpr* condition = loop.GetCondition();
  const CMetaFrame* body = loop.GetBody();
  if (loop.IsPostTest()) {
    for (;;) {
      RunTimeLimit::Turn();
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
    RunTimeLimit::Turn();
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
    case MT_EXPR_OBJECT_CALL:
      static_cast<const CMetaExprObjectCall*>(statement)->RunAsStatement(context);
      return Checked(context);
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
        static_cast<const CMetaExprObjectCall*>(statement)->RunAsStatement(context);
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
