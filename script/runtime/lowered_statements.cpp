// The lowered statements: blocks, declarations, if, loops, select, try and jumps.
#include "script/runtime/lowered_ops.h"

#include "script/runtime/lowered_condition_faces.h"

// The subject a select joined with the statements after it made as a value, while the
// chosen block runs: the join point after the staying block (LetSubjectGoValue) finds
// it by its select and frame and lets it go there, before those statements run, as the
// select lets it go at its end. A run that never reaches that point lets it go at the
// select's end.
struct HeldSubject {
  NodeValue value;
  const CMetaObject* select = nullptr;
  const ScriptFrame* frame = nullptr;
  HeldSubject* below = nullptr;
};

namespace lowered {

using namespace faces;

namespace {

// ---- statements

void TreeStatement(const LoweredOp& op, CScriptContext& context) { op.node->Execute(context); }

void RunStatements(const LoweredOp& op, CScriptContext& context) { RunList(op, context); }

// A block without a frame: the statement that holds it may run its list itself.
bool RunsList(const LoweredOp* block) { return block && block->run == RunStatements; }

// A block without declarations runs in the frame below it: its own would only repeat
// that frame's method context. Lowered code always has a frame below it but in the
// main block, which is framed.
void RunFramed(const LoweredOp& op, CScriptContext& context) {
  ScriptFrame frame(context);
  RunStatements(op, context);
}

// Declared before the initialiser runs, so the initialiser sees the new null variable.
// The variable goes to its place (op.slot) in the innermost frame, when the frame reaches
// it, and stays there while the initialiser runs: calls only add frames above it.
void RunDeclare(const LoweredOp& op, CScriptContext& context) {
  VariableStack& variables = context.Variables();
  int32_t slot = context.TopSlot(op.slot.position);
  if (slot == variables.GetCount()) [[likely]] {
    // The frame holds just the variables declared before this one: the name is new to it.
    variables.PushPlain(op.name, VmNull());
  } else {
    context.InnermostFrame()->DeclareVar(op.name, VmNull());
    slot = context.KeepAtPlace(op.slot);
  }
  if (!op.a) return;
  _vm_data plain;
  // Most often the variable still holds the null it was declared with.
  if (op.a->plain && op.a->plain(*op.a, context, plain)) [[likely]] {
    if (!HoldsReference(variables.ValueAt(slot))) [[likely]] return variables.Adopt(slot, plain);
    return variables.Store(slot, plain);
  }
  NodeValue value = op.a->eval(*op.a, context);
  StoreMade(variables, slot, value);
}

// RunDeclare for an initialiser without a plain face (a call): the variable, new to
// its frame, is pushed, and the value made stored into it.
void RunDeclareMade(const LoweredOp& op, CScriptContext& context) {
  VariableStack& variables = context.Variables();
  const int32_t slot = context.TopSlot(op.slot.position);
  if (slot != variables.GetCount()) [[unlikely]] return RunDeclare(op, context);
  variables.PushPlain(op.name, VmNull());
  NodeValue value = op.a->eval(*op.a, context);
  StoreMade(variables, slot, value);
}

// A declaration whose initialiser has a plain face that reads no variable of the
// declared name: nothing can tell the value made before the variable from the value
// stored after it, so the variable is pushed with its value at once.
// kPlain is op.a's plain face when the lowering knows it (WithInlinePlain), else AnyPlain.
template <LoweredOp::Plain kPlain>
void RunDeclarePlain(const LoweredOp& op, CScriptContext& context) {
  VariableStack& variables = context.Variables();
  _vm_data value;
  if (context.TopSlot(op.slot.position) == variables.GetCount() && PlainOf<kPlain>(*op.a, context, value)) [[likely]] {
    return variables.PushPlain(op.name, value);
  }
  RunDeclare(op, context);
}

// True when the plain face of op reads no variable of that name: a constant, another
// variable, a member of `this`, or an operator over those.
bool PlainAvoids(const LoweredOp* op, int32_t name) {
  if (!op || !op->plain) return false;
  if (op->eval == ConstantValue) return true;
  if (op->eval == VariableValue) return op->slot.name != name;
  if (op->plain == FoundMemberPlain<OwnMember>) return true;
  const bool binary = op->node && (op->node->GetMetaType() == MT_EXPR_COMPUTE || op->node->GetMetaType() == MT_EXPR_COMPARE);
  return binary && !(op->IsWide() && op->C()) && PlainAvoids(op->a, name) && PlainAvoids(op->b, name);
}

// ---- statements with conditions

// kList: the then block is a list (RunsList) run here.
template <LoweredOp::Test kTest, bool kList>
void RunIf(const LoweredOp& op, CScriptContext& context) {
  if (Test<kTest>(op.a, context)) {
    if constexpr (kList) {
      RunList(*op.b, context);
    } else if (op.b) {
      op.b->run(*op.b, context);
    }
  } else if (op.C()) {
    op.C()->run(*op.C(), context);
  }
}

// An `if` whose then block is one break or continue (op.b), raised without a call.
template <LoweredOp::Test kTest>
void RunIfJump(const LoweredOp& op, CScriptContext& context) {
  if (Test<kTest>(op.a, context)) return context.RaiseJump(op.b->code);
  if (op.C()) op.C()->run(*op.C(), context);
}

// kLeave: a return or throw raised in the body, which the loop lets pass.
enum class BodyExit { kNormal, kContinue, kBreak, kLeave };

[[gnu::noinline]] BodyExit ThrownFlow(const CControlFlow& flow) {
  if (flow.kind == CF_BREAK) return BodyExit::kBreak;
  if (flow.kind == CF_CONTINUE) return BodyExit::kContinue;
  throw;
}

[[gnu::noinline]] BodyExit PendingExit(CScriptContext& context) {
  switch (context.PendingFlow()) {
    case CF_BREAK: context.TakeFlowValue(); return BodyExit::kBreak;
    case CF_CONTINUE: context.TakeFlowValue(); return BodyExit::kContinue;
    default: return BodyExit::kLeave;
  }
}

// Runs a loop body; break and continue end here, every other signal passes on. A
// signal comes raised in the context from the body's own statements, or thrown when
// it left a function called in the body.
// kList: the body is a block without a frame (RunStatements), whose statements the loop
// runs itself instead of entering the block at each turn. kRun: the body's own
// statement when the lowering knows it (see WithInlineStep).
template <bool kList = false, LoweredOp::Run kRun = AnyStep>
VY_ALWAYS_INLINE inline BodyExit RunBody(const LoweredOp* body, CScriptContext& context) {
  if (!kList && !body) return BodyExit::kNormal;
  try {
    if constexpr (kList) {
      RunList(*body, context);
    } else {
      Step<kRun>(body, context);
    }
  } catch (const CControlFlow& flow) {
    return ThrownFlow(flow);
  }
  const int32_t kind = context.PendingFlow();
  if (!kind) [[likely]] return BodyExit::kNormal;
  if ((kind == CF_BREAK || kind == CF_CONTINUE) && context.TakeJump()) {
    return kind == CF_BREAK ? BodyExit::kBreak : BodyExit::kContinue;
  }
  return PendingExit(context);
}

inline bool EndsLoop(BodyExit exit) { return exit == BodyExit::kBreak || exit == BodyExit::kLeave; }

// a: initialiser, b: condition, c: step, d: body.
template <LoweredOp::Test kTest, LoweredOp::Run kStep, bool kList>
void RunFor(const LoweredOp& op, CScriptContext& context) {
  if (op.a) op.a->run(*op.a, context);
  while (Test<kTest>(op.b, context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody<kList>(op.D(), context))) break;
    Step<kStep>(op.C(), context);
  }
}

// a: condition, d: body, run by kRun when it is one statement.
template <LoweredOp::Test kTest, bool kList, LoweredOp::Run kRun = AnyStep>
void RunWhile(const LoweredOp& op, CScriptContext& context) {
  while (Test<kTest>(op.a, context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody<kList, kRun>(op.D(), context))) break;
  }
}

// The same, testing after the body.
template <LoweredOp::Test kTest>
void RunDoWhile(const LoweredOp& op, CScriptContext& context) {
  for (;;) {
    RunTimeLimit::Turn();
    const BodyExit exit = RunBody(op.D(), context);
    if (EndsLoop(exit)) break;
    if (exit == BodyExit::kContinue) continue;
    if (!Test<kTest>(op.a, context)) break;
  }
}

// Nothing a loop runs moves or renames the variables of its frame declared before it (its
// body declares in a frame of its own, its calls add frames above), so the places it takes
// unchecked are checked once here. A miss, a fault of the lowering or code it did not see,
// runs the loop on the tree.
[[gnu::cold, gnu::noinline]] void RunMissedLoop(const LoweredOp& op, CScriptContext& context) {
  context.NoteMissedPlace();
  op.node->Execute(context);
}

void RunEnteredLoop(const LoweredOp& op, CScriptContext& context) {
  const VariableStack& variables = context.Variables();
  for (int32_t i = 0; i < op.Count(); ++i) {
    const VariablePlace& place = op.List()[i]->slot;
    if (!variables.Holds(context.TopSlot(place.position), place.name)) [[unlikely]] return RunMissedLoop(op, context);
  }
  op.a->run(*op.a, context);
}

// a: the collection, d: the body (its variables go in a frame above the turn's);
// op.name: the loop variable. kList: the body is a block without a frame (RunBody).
template <bool kList>
void RunEach(const LoweredOp& op, CScriptContext& context) {
  if (!op.a) return;
  NodeValue value = op.a->eval(*op.a, context);
  WalkEach(context, value, op.name, [&] { return EndsLoop(RunBody<kList>(op.D(), context)); });
}

// The block a select picked: run, or in tail form (kTail) its value given; a tail
// select's blocks are never null.
template <bool kTail>
using CaseResult = std::conditional_t<kTail, NodeValue, void>;

template <bool kTail>
VY_ALWAYS_INLINE inline CaseResult<kTail> EnterCase(const LoweredOp* block, CScriptContext& context) {
  if constexpr (kTail) {
    return block->eval(*block, context);
  } else if (block) {
    block->run(*block, context);
  }
}

// The first case whose value "==" the subject runs its block, else the else block.
// list: the cases (a: value, b: block); c: the else block.
bool Matches(const _vm_data& subject, const LoweredOp& value, CScriptContext& context) {
  _vm_data plain;
  if (value.eval == ConstantValue) [[likely]] {
    plain = value.constant;
  } else if (!value.plain || !value.plain(value, context, plain)) {
    return IsTrue(EvaluateOperator(subject, value.eval(value, context), OP_EQ));
  }
  if (subject.type == VT_INT && plain.type == VT_INT) [[likely]] return subject.i == plain.i;
  return IsTrue(EvaluateOperator(subject, plain, OP_EQ));
}

template <bool kTail>
CaseResult<kTail> RunCases(const LoweredOp& op, CScriptContext& context, const _vm_data& subject) {
  for (int32_t i = 0; i < op.Count(); ++i) {
    const LoweredOp& entry = *op.List()[i];
    if (Matches(subject, *entry.a, context)) return EnterCase<kTail>(entry.b, context);
  }
  return EnterCase<kTail>(op.C(), context);
}

// The subject a select made as a value, kept while the chosen block runs. A joined
// select's (kHeld) stands on the context's held subjects meanwhile (HeldSubject).
template <bool kHeld>
class MadeSubject {
 public:
  MadeSubject(const LoweredOp& op, CScriptContext& context) : value_(op.a->eval(*op.a, context)) {}
  const NodeValue& Value() const { return value_; }

 private:
  NodeValue value_;
};

template <>
class MadeSubject<true> {
 public:
  MadeSubject(const LoweredOp& op, CScriptContext& context)
      : context_(context),
        held_{op.a->eval(*op.a, context), op.node, context.InnermostFrame(), context.HeldSubjects()} {
    context.HeldSubjects() = &held_;
  }
  // The join point may have taken it off already; it then holds nothing.
  ~MadeSubject() {
    if (context_.HeldSubjects() == &held_) context_.HeldSubjects() = held_.below;
  }
  MadeSubject(const MadeSubject&) = delete;
  MadeSubject& operator=(const MadeSubject&) = delete;
  const NodeValue& Value() const { return held_.value; }

 private:
  CScriptContext& context_;
  HeldSubject held_;
};

// The join point's way out of line: the subject goes, and an error its "delete" lets
// out stops the statements after the select, as it stops the ones after any statement.
[[gnu::noinline]] bool LetGo(HeldSubject& held, CScriptContext& context) {
  context.HeldSubjects() = held.below;
  held.value.Clear();
  return context.PendingFlow() != 0;
}

// The join point of a select (op.node) joined with the statements after it (op.a, in
// tail form). Only the select's own run, in the same frame, holds a subject of that
// select: a call in its block runs that select afresh in a frame of its own.
NodeValue LetSubjectGoValue(const LoweredOp& op, CScriptContext& context) {
  HeldSubject* held = context.HeldSubjects();
  if (held && held->select == op.node && held->frame == context.InnermostFrame()) {
    if (LetGo(*held, context)) [[unlikely]] return NullValue();
  }
  return op.a->eval(*op.a, context);
}

template <bool kTail, bool kHeld>
CaseResult<kTail> RunSelect(const LoweredOp& op, CScriptContext& context) {
  _vm_data plain;
  if (op.a->plain && op.a->plain(*op.a, context, plain)) [[likely]] return RunCases<kTail>(op, context, plain);
  const MadeSubject<kHeld> subject(op, context);
  return RunCases<kTail>(op, context, subject.Value());
}

void RunGuardedBlock(const void* block, CScriptContext& context) {
  const auto* op = static_cast<const LoweredOp*>(block);
  if (op) op->run(*op, context);
}

// The catch block (op.b of a try), framed when it declares: the caught value is its
// first variable (op.name), a copy, so that the value itself goes after the frame's
// variables as the tree lets it go.
void RunCatch(const LoweredOp& op, CScriptContext& context, const NodeValue& caught) {
  if (!op.framed) {
    RunList(op, context);
    return;
  }
  ScriptFrame frame(context);
  VariableStack& variables = context.Variables();
  variables.PushPlain(op.name, VmNull());
  variables.Store(variables.GetCount() - 1, caught);
  RunList(op, context);
}

// The guarded block runs lowered, so a throw raised in it, or handed back pending by a
// call (PassThrows), is caught without unwinding; the catch block (op.b) binds the
// caught value as the tree does. A catch block not lowered (op.b null) runs on the tree.
void RunTry(const LoweredOp& op, CScriptContext& context) {
  NodeValue caught(VmNull());
  if (!RunGuarded(RunGuardedBlock, op.a, context, caught)) return;
  // Outside the handlers, so errors of the catch block are not caught here.
  if (op.b) return RunCatch(*op.b, context, caught);
  if (const CMetaFrame* handler = static_cast<const CMetaTry*>(op.node)->GetCatchBlock()) {
    handler->Invoke(context, std::move(caught));
  }
}

// Int cases (op.D()), in a table by value (kSparse false) or by place (int_cases): an int
// subject equals an int case value exactly when the two ints are the same, and reading
// a constant has no effect, so its case is looked up; any other subject tries the cases
// in order.
template <bool kSparse, bool kTail>
VY_ALWAYS_INLINE inline CaseResult<kTail> RunIntCase(const LoweredOp& op, CScriptContext& context,
                                                     int32_t value) {
  const LoweredOp& table = *op.D();
  const LoweredOp* entry;
  if constexpr (kSparse) {
    entry = int_cases::Find(table.List(), table.Count(), value);
  } else {
    const uint32_t at = static_cast<uint32_t>(value) - static_cast<uint32_t>(table.constant.i);
    entry = at < static_cast<uint32_t>(table.Count()) ? table.List()[at] : nullptr;
  }
  return EnterCase<kTail>(entry ? entry->b : op.C(), context);
}

// kVariable: the subject is a variable, whose int is read in place.
template <bool kSparse, bool kVariable, bool kTail, bool kHeld>
CaseResult<kTail> RunSelectInts(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    const _vm_data* subject = VariableRecord(*op.a, context);
    if (subject && subject->type == VT_INT) [[likely]] return RunIntCase<kSparse, kTail>(op, context, subject->i);
  }
  _vm_data plain;
  if (!op.a->plain || !op.a->plain(*op.a, context, plain)) [[unlikely]] {
    const MadeSubject<kHeld> subject(op, context);
    return RunCases<kTail>(op, context, subject.Value());
  }
  if (plain.type != VT_INT) [[unlikely]] return RunCases<kTail>(op, context, plain);
  return RunIntCase<kSparse, kTail>(op, context, plain.i);
}

// Text cases (op.D()): a string subject equals a text constant exactly when their bytes are
// the same, and reading a constant has no effect, so its case is looked up by the text;
// any other subject tries the cases in order.
template <bool kTail>
VY_ALWAYS_INLINE inline CaseResult<kTail> RunTextCase(const LoweredOp& op, CScriptContext& context,
                                                      const char* text) {
  const LoweredOp& table = *op.D();
  const LoweredOp* entry = text_cases::Find(table.List(), static_cast<uint32_t>(table.Count() - 1), text);
  return EnterCase<kTail>(entry ? entry->b : op.C(), context);
}

// kVariable: the subject is a variable, whose string is read in place: finding the case
// runs nothing, and the block runs after the text is no longer read.
template <bool kVariable, bool kTail, bool kHeld>
CaseResult<kTail> RunSelectText(const LoweredOp& op, CScriptContext& context) {
  if constexpr (kVariable) {
    const _vm_data* subject = VariableRecord(*op.a, context);
    if (subject && subject->type == VT_STRING) [[likely]] return RunTextCase<kTail>(op, context, TextOf(subject->s));
  }
  _vm_data plain;
  if (op.a->plain && op.a->plain(*op.a, context, plain)) [[likely]] {
    if (plain.type == VT_STRING) [[likely]] return RunTextCase<kTail>(op, context, TextOf(plain.s));
    return RunCases<kTail>(op, context, plain);
  }
  const MadeSubject<kHeld> made(op, context);
  const NodeValue& subject = made.Value();
  if (subject.type == VT_STRING) return RunTextCase<kTail>(op, context, TextOf(subject.s));
  return RunCases<kTail>(op, context, subject);
}

}  // namespace

void faces::RunJump(const LoweredOp& op, CScriptContext& context) {
  if (op.code == CF_BREAK || op.code == CF_CONTINUE) return context.RaiseJump(op.code);
  context.RaiseFlow(op.code, Value(op.a, context));
}

void OnTree(LoweredOp& op) {
  op.eval = TreeValue;
  op.run = TreeStatement;
}

void Block(LoweredOp& op) { op.run = op.framed ? RunFramed : RunStatements; }

void Declare(LoweredOp& op) {
  op.declares = true;
  op.run = RunDeclare;
  if (op.a && !op.a->plain) op.run = RunDeclareMade;
  if (!PlainAvoids(op.a, op.name)) return;
  if (op.a->plain == ConstantPlain) {
    op.run = RunDeclarePlain<ConstantPlain>;
    return;
  }
  WithInlinePlain(*op.a, [&]<LoweredOp::Plain kPlain>() { op.run = RunDeclarePlain<kPlain>; });
}

void If(LoweredOp& op) {
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunsList(op.b) ? RunIf<kTest, true> : RunIf<kTest, false>; });
  WithIntComparisonTest(op.a, [&]<LoweredOp::Test kTest>() {
    op.run = RunsList(op.b) ? RunIf<kTest, true> : RunIf<kTest, false>;
  });
  const bool jumps = op.b && op.b->run == RunJump && (op.b->code == CF_BREAK || op.b->code == CF_CONTINUE);
  if (!jumps) return;
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunIfJump<kTest>; });
  WithIntComparisonTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunIfJump<kTest>; });
}

void For(LoweredOp& op) {
  WithInlineTest(op.b, [&]<LoweredOp::Test kTest>() {
    WithInlineStep(op.C(), [&]<LoweredOp::Run kStep>() {
      op.run = RunsList(op.D()) ? RunFor<kTest, kStep, true> : RunFor<kTest, kStep, false>;
    });
  });
}

void While(LoweredOp& op) {
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() {
    if (op.code == 1) {
      op.run = RunDoWhile<kTest>;
    } else {
      if (RunsList(op.D())) return void(op.run = RunWhile<kTest, true>);
      // A body of one count step, as "while (a[i] < p) i++; end" has, runs inline.
      WithInlineStep(op.D(), [&]<LoweredOp::Run kStep>() { op.run = RunWhile<kTest, false, kStep>; });
    }
  });
  if (op.code != 1 && RunsList(op.D())) {
    WithIntComparisonTest(op.a, [&]<LoweredOp::Test kTest>() { op.run = RunWhile<kTest, true>; });
  }
}

void Each(LoweredOp& op) { op.run = RunsList(op.D()) ? RunEach<true> : RunEach<false>; }

void EnteredLoop(LoweredOp& op) { op.run = RunEnteredLoop; }

void Jump(LoweredOp& op) { op.run = RunJump; }

// The select's runner for its cases' kind: run (kTail false, into op.run) or in tail
// form, joined (kHeld) or not.
template <bool kTail, bool kHeld = false>
auto SelectFace(const LoweredOp& op) {
  const bool variable = IsVariable(op.a);
  if (!op.D()) return &RunSelect<kTail, kHeld>;
  if (op.D()->code == kIntCases) {
    return variable ? &RunSelectInts<true, true, kTail, kHeld> : &RunSelectInts<true, false, kTail, kHeld>;
  }
  if (op.D()->code != kTextCases) {
    return variable ? &RunSelectInts<false, true, kTail, kHeld> : &RunSelectInts<false, false, kTail, kHeld>;
  }
  return variable ? &RunSelectText<true, kTail, kHeld> : &RunSelectText<false, kTail, kHeld>;
}

void Select(LoweredOp& op) {
  op.run = SelectFace<false>(op);
}

void TailSelect(LoweredOp& op, bool joined) { op.eval = joined ? SelectFace<true, true>(op) : SelectFace<true>(op); }

void LetSubjectGo(LoweredOp& op) { op.eval = LetSubjectGoValue; }

void Try(LoweredOp& op) { op.run = RunTry; }

void Catch(LoweredOp& op) { op.run = RunStatements; }

}  // namespace lowered
