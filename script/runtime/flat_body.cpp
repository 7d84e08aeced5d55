// The pre-decoded form of a call's body and the operations it is made of.
#include "script/runtime/flat_body.h"

#include <algorithm>
#include <new>

#include "script/runtime/call_arguments.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/meta_var.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"

namespace {

// Every operation falls back to what the linked form runs for its node.
NodeValue OnTree(const FlatExpr& e, CScriptContext& context) { return Evaluate(e.node, context); }

NodeValue Constant(const FlatExpr& e, CScriptContext&) { return NodeValue(e.constant); }

// A variable the function declared, at its place unless a store by name moved it.
NodeValue Own(const FlatExpr& e, CScriptContext& context) {
  const int32_t slot = context.SlotAtLinkedPlace(e.slot);
  if (slot >= 0) [[likely]] return context.Variables().ValueAt(slot);
  return Evaluate(e.node, context);
}

bool PlainConstant(const FlatExpr& e, CScriptContext&, _vm_data& out) {
  out = e.constant;
  return true;
}

bool PlainOwn(const FlatExpr& e, CScriptContext& context, _vm_data& out) {
  const int32_t slot = context.SlotAtLinkedPlace(e.slot);
  if (slot < 0) [[unlikely]] return false;
  out = context.Variables().ValueAt(slot);
  return !HoldsReference(out);
}

bool TestValue(const FlatExpr& e, CScriptContext& context) { return IsTrue(e.value(e, context)); }

// Both operands, left first, then the operator, as the tree's operator node runs them;
// one for each common operator (kCode), one for the rest (kAnyCode).
template <int32_t kCode>
[[gnu::always_inline]] inline NodeValue OperatorInline(const FlatExpr& e, CScriptContext& context) {
  NodeValue left = e.left->value(*e.left, context);
  NodeValue right = e.right->value(*e.right, context);
  const int32_t code = kCode == kAnyCode ? e.code : kCode;
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT && ComputeInt(left.i, right.i, code, out)) [[likely]] {
    return NodeValue(out);
  }
  return EvaluateAnyOperator(left, right, code);
}

template <int32_t kCode>
NodeValue Operator(const FlatExpr& e, CScriptContext& context) {
  return OperatorInline<kCode>(e, context);
}

// "a + b" on two own variables: their ints as a plain record, or the operator as above
// when either is not at its place or holds no int (reading them has no effect).
template <int32_t kCode>
bool PlainOwnWithOwn(const FlatExpr& e, CScriptContext& context, _vm_data& out) {
  const int32_t left = context.SlotAtLinkedPlace(e.left->slot);
  const int32_t right = context.SlotAtLinkedPlace(e.right->slot);
  if ((left | right) < 0) [[unlikely]] return false;
  const VariableStack& variables = context.Variables();
  const _vm_data& a = variables.ValueAt(left);
  const _vm_data& b = variables.ValueAt(right);
  const int32_t code = kCode == kAnyCode ? e.code : kCode;
  return a.type == VT_INT && b.type == VT_INT && ComputeInt(a.i, b.i, code, out);
}

template <int32_t kCode>
NodeValue OwnWithOwn(const FlatExpr& e, CScriptContext& context) {
  _vm_data out;
  if (PlainOwnWithOwn<kCode>(e, context, out)) [[likely]] return NodeValue(out);
  return Operator<kCode>(e, context);
}

struct OwnWithOwnOperations {
  FlatExpr::Value value;
  FlatExpr::Plain plain;
};

OwnWithOwnOperations OwnWithOwnFor(int32_t code) {
  switch (code) {
    case OP_ADD: return {OwnWithOwn<OP_ADD>, PlainOwnWithOwn<OP_ADD>};
    case OP_SUB: return {OwnWithOwn<OP_SUB>, PlainOwnWithOwn<OP_SUB>};
    case OP_MUL: return {OwnWithOwn<OP_MUL>, PlainOwnWithOwn<OP_MUL>};
    case OP_LT: return {OwnWithOwn<OP_LT>, PlainOwnWithOwn<OP_LT>};
    default: return {OwnWithOwn<kAnyCode>, PlainOwnWithOwn<kAnyCode>};
  }
}

FlatExpr::Value OperatorFor(int32_t code) {
  switch (code) {
    case OP_ADD: return Operator<OP_ADD>;
    case OP_SUB: return Operator<OP_SUB>;
    case OP_MUL: return Operator<OP_MUL>;
    case OP_LT: return Operator<OP_LT>;
    case OP_GT: return Operator<OP_GT>;
    case OP_EQ: return Operator<OP_EQ>;
    default: return Operator<kAnyCode>;
  }
}

inline LinkedExit Checked(CScriptContext& context) {
  return context.PendingFlow() ? LinkedExit::kRaised : LinkedExit::kNext;
}

inline LinkedExit RunList(const FlatList& list, CScriptContext& context, NodeValue& result) {
  for (const FlatStatement& statement : list) {
    const LinkedExit exit = statement.run(statement, context, result);
    if (exit != LinkedExit::kNext) return exit;
  }
  return LinkedExit::kNext;
}

// Whatever the value left pending, the return replaces, as on the tree.
[[gnu::noinline, gnu::cold]] LinkedExit ReturnOverFlow(CScriptContext& context, NodeValue& result) {
  context.RaiseFlow(CF_RETURN, std::move(result));
  return LinkedExit::kRaised;
}

inline LinkedExit Returned(CScriptContext& context, NodeValue& result) {
  if (!context.PendingFlow()) [[likely]] return LinkedExit::kReturn;
  return ReturnOverFlow(context, result);
}

// A result that holds a reference (none does while a body runs as linked) is replaced
// the way that releases it.
[[gnu::noinline, gnu::cold]] LinkedExit ReturnOverValue(const FlatStatement& s, CScriptContext& context,
                                                       NodeValue& result) {
  result = s.expression->value(*s.expression, context);
  return Returned(context, result);
}

LinkedExit Return(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  if (HoldsReference(result)) [[unlikely]] return ReturnOverValue(s, context, result);
  // Nothing to release: the value is made in place, an own variable's copied straight in.
  const FlatExpr& e = *s.expression;
  if (e.value == Own) {
    const int32_t slot = context.SlotAtLinkedPlace(e.slot);
    if (slot >= 0) [[likely]] {
      new (&result) NodeValue(context.Variables().ValueAt(slot));
      return Returned(context, result);
    }
  }
  new (&result) NodeValue(e.value(e, context));
  return Returned(context, result);
}

// A value worked out as a plain record goes straight into the result: it holds no
// reference, so nothing is counted and no value is made to be moved. A shape that does
// not hold falls back to Return, as working it out had no effect.
inline LinkedExit ReturnRecord(const _vm_data& record, CScriptContext& context, NodeValue& result) {
  static_cast<_vm_data&>(result) = record;
  return Returned(context, result);
}

LinkedExit ReturnPlain(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  if (HoldsReference(result)) [[unlikely]] return ReturnOverValue(s, context, result);
  const FlatExpr& e = *s.expression;
  _vm_data record;
  if (e.plain(e, context, record)) [[likely]] return ReturnRecord(record, context, result);
  return Return(s, context, result);
}

// "return n + 1": the own variable's int and the constant, worked out in place.
template <int32_t kCode>
LinkedExit ReturnOwnWithInt(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  if (HoldsReference(result)) [[unlikely]] return ReturnOverValue(s, context, result);
  _vm_data record;
  if (PlainOwnWithInt<kCode>(*s.expression, context, record)) [[likely]] {
    return ReturnRecord(record, context, result);
  }
  return Return(s, context, result);
}

// "return fib(n - 1) + fib(n - 2)": the operator runs in the return, so a call of a
// recursive body passes through one operation less.
template <int32_t kCode>
LinkedExit ReturnOperator(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  if (HoldsReference(result)) [[unlikely]] return ReturnOverValue(s, context, result);
  new (&result) NodeValue(OperatorInline<kCode>(*s.expression, context));
  return Returned(context, result);
}

FlatStatement::Run ReturnOwnWithIntFor(int32_t code) {
  switch (code) {
    case OP_ADD: return ReturnOwnWithInt<OP_ADD>;
    case OP_SUB: return ReturnOwnWithInt<OP_SUB>;
    case OP_MUL: return ReturnOwnWithInt<OP_MUL>;
    default: return ReturnOwnWithInt<kAnyCode>;
  }
}

FlatStatement::Run ReturnFor(const FlatExpr& e) {
  if (e.value == Operator<OP_ADD>) return ReturnOperator<OP_ADD>;
  if (e.value == Operator<OP_SUB>) return ReturnOperator<OP_SUB>;
  if (e.value == Operator<OP_MUL>) return ReturnOperator<OP_MUL>;
  // An own variable is read straight in by Return itself.
  if (e.ownWithInt) return ReturnOwnWithIntFor(e.code);
  if (e.plain && e.value != Own) return ReturnPlain;
  return Return;
}

// A taken block that ends without an exit still stops at a flow left pending.
[[gnu::noinline]] LinkedExit RunTaken(const FlatList& taken, CScriptContext& context, NodeValue& result) {
  const LinkedExit exit = RunList(taken, context, result);
  return exit == LinkedExit::kNext ? Checked(context) : exit;
}

// The branch a test chose; "if (...) return x; end" runs its return straight away, as a
// return never goes on to the next statement. Only tail calls, so the tests before it
// need no registers saved.
[[gnu::always_inline]] inline LinkedExit Taken(const FlatStatement& s, bool holds, CScriptContext& context,
                                               NodeValue& result) {
  if (const FlatStatement* only = holds ? s.thenReturn : s.otherwiseReturn) return only->run(*only, context, result);
  const FlatList* taken = holds ? s.then : s.otherwise;
  if (!taken) return Checked(context);
  return RunTaken(*taken, context, result);
}

LinkedExit If(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  return Taken(s, s.expression->test(*s.expression, context), context, result);
}

// As RunLinkedBlock runs a block that declares. An exit leaves as the flow the tree
// raises before the variables go, unless they hold nothing a release could run code for.
[[gnu::noinline]] LinkedExit RunInOwnFrame(const FlatList& list, CScriptContext& context, NodeValue& result) {
  LinkedExit exit;
  {
    ScriptFrame frame(context);
    exit = RunList(list, context, result);
    if (exit != LinkedExit::kNext && exit != LinkedExit::kRaised &&
        context.Variables().HoldsReferences(frame.GetFirstSlot())) {
      RaiseLinkedExit(exit, context, result);
      exit = LinkedExit::kRaised;
    }
  }
  // A "delete" run as the variables went may have failed.
  return exit == LinkedExit::kNext ? Checked(context) : exit;
}

// An if of which a branch declares.
LinkedExit IfFramed(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  const bool holds = s.expression->test(*s.expression, context);
  const FlatList* taken = holds ? s.then : s.otherwise;
  if (!taken) return Checked(context);
  if (holds ? s.thenFramed : s.otherwiseFramed) return RunInOwnFrame(*taken, context, result);
  return RunTaken(*taken, context, result);
}

[[gnu::noinline, gnu::cold]] LinkedExit IfOnTree(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  return Taken(s, TestCondition(s.expression->node, context, false), context, result);
}

// "n - 1", "n < 2": an own variable and an int constant while the variable holds an int,
// one set of operations for each operator (kCode), or one for the rest (kAnyCode).

template <int32_t kCode>
struct OwnWithInt {
  static int32_t Code(const FlatExpr& e) { return kCode == kAnyCode ? e.code : kCode; }

  // The variable's int, or null when it is not at its place or holds no int.
  [[gnu::always_inline]] static const _vm_data* Left(const FlatExpr& e, CScriptContext& context) {
    const int32_t slot = context.SlotAtLinkedPlace(e.slot);
    if (slot < 0) [[unlikely]] return nullptr;
    const _vm_data& left = context.Variables().ValueAt(slot);
    return left.type == VT_INT ? &left : nullptr;
  }

  static bool Plain(const FlatExpr& e, CScriptContext& context, _vm_data& out) {
    return PlainOwnWithInt<kCode>(e, context, out);
  }

  static NodeValue Value(const FlatExpr& e, CScriptContext& context) {
    _vm_data out;
    if (Plain(e, context, out)) [[likely]] return NodeValue(out);
    return Evaluate(e.node, context);
  }

  [[gnu::always_inline]] static bool Holds(const FlatExpr& e, CScriptContext& context) {
    const _vm_data* left = Left(e, context);
    const int32_t truth = left ? CompareNumbers(left->i, e.constant.i, Code(e)) : -1;
    if (truth >= 0) [[likely]] return truth != 0;
    return TestCondition(e.node, context, false);
  }

  static bool Test(const FlatExpr& e, CScriptContext& context) { return Holds(e, context); }

  // An if with such a condition, tested in place.
  static LinkedExit Branch(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
    const _vm_data* left = Left(*s.expression, context);
    const int32_t truth = left ? CompareNumbers(left->i, s.expression->constant.i, Code(*s.expression)) : -1;
    if (truth < 0) [[unlikely]] return IfOnTree(s, context, result);
    // "if (n < 2) return n; end": the int just tested is the value returned.
    if (truth && s.returnsTested && !HoldsReference(result)) {
      new (&result) NodeValue(VmInt(left->i));
      return Returned(context, result);
    }
    return Taken(s, truth != 0, context, result);
  }
};

struct OwnWithIntOperations {
  FlatExpr::Value value;
  FlatExpr::Plain plain;
  FlatExpr::Test test;
  FlatStatement::Run branch;
};

template <int32_t kCode>
constexpr OwnWithIntOperations OperationsOf() {
  using Family = OwnWithInt<kCode>;
  return {Family::Value, Family::Plain, Family::Test, Family::Branch};
}

OwnWithIntOperations OwnWithIntFor(int32_t code) {
  switch (code) {
    case OP_ADD: return OperationsOf<OP_ADD>();
    case OP_SUB: return OperationsOf<OP_SUB>();
    case OP_MUL: return OperationsOf<OP_MUL>();
    case OP_LT: return OperationsOf<OP_LT>();
    case OP_LE: return OperationsOf<OP_LE>();
    case OP_GT: return OperationsOf<OP_GT>();
    case OP_GE: return OperationsOf<OP_GE>();
    case OP_EQ: return OperationsOf<OP_EQ>();
    case OP_NE: return OperationsOf<OP_NE>();
    default: return OperationsOf<kAnyCode>();
  }
}

LinkedExit StatementOnTree(const FlatStatement& s, CScriptContext& context, NodeValue& result) {
  return RunLinkedStatement(s.node, context, result);
}

// A call standing as a statement: its value goes before the block looks for a flow,
// since a "delete" run as it goes may leave one.
LinkedExit Effect(const FlatStatement& s, CScriptContext& context, NodeValue&) {
  (void)s.expression->value(*s.expression, context);
  return Checked(context);
}

bool IsReturn(FlatStatement::Run run) {
  return run == Return || run == ReturnPlain || run == ReturnOperator<OP_ADD> || run == ReturnOperator<OP_SUB> ||
         run == ReturnOperator<OP_MUL> || run == ReturnOwnWithInt<OP_ADD> || run == ReturnOwnWithInt<OP_SUB> ||
         run == ReturnOwnWithInt<OP_MUL> || run == ReturnOwnWithInt<kAnyCode>;
}

const FlatStatement* SoleReturn(const FlatList* list) {
  return list && list->size() == 1 && IsReturn(list->front().run) ? &list->front() : nullptr;
}

bool IsPlainConstant(const _vm_data& value) { return value.type != VT_OBJECT && value.type != VT_STRING; }

// The first "var" of its name in a block whose frame, the innermost, holds just the
// variables declared before it: the new one goes at the place the link pass gave it.
[[gnu::always_inline]] inline bool PushesAtPlace(const FlatStatement& s, CScriptContext& context) {
  const ScriptFrame* frame = context.InnermostFrame();
  return s.firstOfName && context.Variables().GetCount() == frame->GetFirstSlot() + s.declared.position;
}

// As the tree: the variable is made null before its initialiser runs, then takes the
// value by name in the block's frame (nothing, should the frame have lost it). Whatever
// the initialiser left pending, the next statement still runs, as on the tree.
[[gnu::noinline]] LinkedExit DeclareAsWritten(const FlatStatement& s, CScriptContext& context) {
  ScriptFrame& frame = *context.InnermostFrame();
  frame.DeclareVar(s.declared.name, VmNull());
  if (!s.expression) return LinkedExit::kNext;
  NodeValue value = s.expression->value(*s.expression, context);
  context.InnermostFrame()->SetFrameVar(s.declared.name, value);
  return LinkedExit::kNext;
}

LinkedExit Declare(const FlatStatement& s, CScriptContext& context, NodeValue&) {
  if (!PushesAtPlace(s, context)) [[unlikely]] return DeclareAsWritten(s, context);
  VariableStack& variables = context.Variables();
  const FlatExpr* e = s.expression;
  // A plain value has no effect and reads only by place; one that reads the new
  // variable finds no slot for it yet, and runs below once the variable is there.
  _vm_data record;
  if (e && e->plain && e->plain(*e, context, record)) [[likely]] {
    variables.PushPlain(s.declared.name, record);
    return LinkedExit::kNext;
  }
  variables.PushPlain(s.declared.name, VmNull());
  if (!e) return LinkedExit::kNext;
  NodeValue value = e->value(*e, context);
  const int32_t slot = context.SlotAtLinkedPlace(s.declared);
  if (slot >= 0) [[likely]] {
    // Mostly the null it was made with, unless a callee stored into it by name.
    _vm_data& current = *variables.PlainAt(slot);
    if (!HoldsReference(current) && !HoldsReference(value)) [[likely]] {
      current = MakeVm(value.type, value.raw);
    } else {
      variables.Store(slot, value);
    }
  } else {
    context.InnermostFrame()->SetFrameVar(s.declared.name, value);
  }
  return LinkedExit::kNext;
}

}  // namespace

FlatBody::FlatBody(const CMetaFrame& body, const CMetaModule& module) : module_(module) {
  const bool framed = body.Declares();
  body_ = framed ? FramedList(body) : List(body);
  first_ = body_->data();
  count_ = framed ? kFramed : static_cast<int32_t>(body_->size());
}

const FlatList* FlatBody::FramedList(const CMetaFrame& block) {
  // The names of the block's frame in the order of their slots, as the link pass
  // placed them.
  std::vector<int32_t> scope;
  FlatList& list = lists_.emplace_back();
  for (const CMetaFrame::TypedStatement& typed : block.GetTypedStatements()) {
    list.push_back(typed.type == MT_VAR ? Declaration(typed.node, scope) : Statement(typed.node));
  }
  return &list;
}

FlatStatement FlatBody::Declaration(const CMetaObject* node, std::vector<int32_t>& scope) {
  const auto* declaration = static_cast<const CMetaVar*>(node);
  FlatStatement statement;
  statement.node = node;
  statement.run = Declare;
  statement.declared.depth = 0;
  statement.declared.name = module_.NameId(declaration->GetName());
  auto found = std::find(scope.begin(), scope.end(), statement.declared.name);
  statement.firstOfName = found == scope.end();
  if (statement.firstOfName) found = scope.insert(scope.end(), statement.declared.name);
  statement.declared.position = static_cast<int32_t>(found - scope.begin());
  if (declaration->GetInitializer()) statement.expression = Expression(declaration->GetInitializer());
  return statement;
}

bool FlatBody::LeadingGuard(int32_t name, int64_t& low, int64_t& high, bool& passes) const {
  if (count_ < 1 || !first_->returnsTested) return false;
  const FlatExpr& test = *first_->expression;
  if (test.slot.depth != 0 || test.slot.position != 0 || test.slot.name != name) return false;
  const int64_t c = test.constant.i;
  low = INT32_MIN;
  high = INT32_MAX;
  switch (test.code) {
    case OP_LT: high = c - 1; break;
    case OP_LE: high = c; break;
    case OP_GT: low = c + 1; break;
    case OP_GE: low = c; break;
    case OP_EQ: low = high = c; break;
    default: return false;
  }
  passes = !first_->otherwise;
  return low <= high;
}

LinkedExit FlatBody::RunFramed(CScriptContext& context, NodeValue& result) const {
  return RunInOwnFrame(*body_, context, result);
}


const FlatList* FlatBody::List(const CMetaFrame& block) {
  FlatList& list = lists_.emplace_back();
  for (const CMetaFrame::TypedStatement& typed : block.GetTypedStatements()) list.push_back(Statement(typed.node));
  return &list;
}

FlatStatement FlatBody::Statement(const CMetaObject* node) {
  FlatStatement statement;
  statement.node = node;
  statement.run = StatementOnTree;
  switch (node->GetMetaType()) {
    case MT_RETURN:
      statement.expression = Expression(static_cast<const CMetaReturn*>(node)->GetValue());
      statement.run = ReturnFor(*statement.expression);
      break;
    case MT_EXPR_MODULE_CALL:
      statement.expression = Expression(static_cast<const CMetaExpr*>(node));
      if (statement.expression->callee) statement.run = Effect;
      break;
    case MT_IF: {
      const auto* branch = static_cast<const CMetaIf*>(node);
      const CMetaFrame* then = branch->GetThenBlock();
      const CMetaFrame* otherwise = branch->GetElse() ? branch->GetElse()->GetBlock() : nullptr;
      if (!branch->GetCondition() || (then && !then->IsLinked()) || (otherwise && !otherwise->IsLinked())) break;
      statement.expression = Expression(branch->GetCondition());
      // Blocks with declarations push frames of their own.
      statement.thenFramed = then && then->Declares();
      statement.otherwiseFramed = otherwise && otherwise->Declares();
      if (statement.thenFramed || statement.otherwiseFramed) {
        statement.run = IfFramed;
        const auto list = [this](const CMetaFrame* block, bool framed) -> const FlatList* {
          if (!block) return nullptr;
          if (framed) return FramedList(*block);
          return block->GetTypedStatements().empty() ? nullptr : List(*block);
        };
        statement.then = list(then, statement.thenFramed);
        statement.otherwise = list(otherwise, statement.otherwiseFramed);
        break;
      }
      statement.run = statement.expression->ownWithInt ? OwnWithIntFor(statement.expression->code).branch : If;
      // An empty block ends as an absent one does: at a pending flow, if any.
      statement.then = then && !then->GetTypedStatements().empty() ? List(*then) : nullptr;
      statement.otherwise = otherwise && !otherwise->GetTypedStatements().empty() ? List(*otherwise) : nullptr;
      statement.thenReturn = SoleReturn(statement.then);
      if (const FlatStatement* only = statement.thenReturn; only && statement.expression->ownWithInt) {
        const LinkedSlot& tested = statement.expression->slot;
        const LinkedSlot& returned = only->expression->slot;
        statement.returnsTested = only->expression->value == Own && returned.depth == tested.depth &&
                                  returned.position == tested.position && returned.name == tested.name;
      }
      statement.otherwiseReturn = SoleReturn(statement.otherwise);
      break;
    }
    default: break;
  }
  return statement;
}

const FlatExpr* FlatBody::Expression(const CMetaExpr* node) {
  FlatExpr& e = expressions_.emplace_back();
  e.node = node;
  e.value = OnTree;
  e.test = TestValue;
  if (!node) {
    e.constant = VmNull();
    e.value = Constant;
    e.plain = PlainConstant;
    return &e;
  }
  switch (node->GetReach()) {
    case CMetaExpr::Reach::kLiteral: {
      const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
      if (IsPlainConstant(value)) {
        e.constant = value;
        e.value = Constant;
        e.plain = PlainConstant;
      }
      break;
    }
    case CMetaExpr::Reach::kText:
      e.text = true;
      break;
    case CMetaExpr::Reach::kVariable: {
      const LinkedSlot& linked = static_cast<const CMetaExprLocalVar*>(node)->GetLinkedSlot();
      if (linked.depth >= 0) {
        e.slot = linked;
        e.value = Own;
        e.plain = PlainOwn;
      }
      break;
    }
    case CMetaExpr::Reach::kCompare:
    case CMetaExpr::Reach::kCompute: {
      const auto* binary = static_cast<const CMetaExprBinary*>(node);
      e.code = binary->GetOperator();
      if (e.code == OP_AND || e.code == OP_OR || !binary->GetLeft() || !binary->GetRight()) break;
      const _vm_data* constant = binary->GetRightConstant();
      const CMetaExpr* left = binary->GetLeft();
      if (constant && constant->type == VT_INT && left->GetReach() == CMetaExpr::Reach::kVariable &&
          static_cast<const CMetaExprLocalVar*>(left)->GetLinkedSlot().depth >= 0) {
        e.slot = static_cast<const CMetaExprLocalVar*>(left)->GetLinkedSlot();
        e.constant = *constant;
        const OwnWithIntOperations operations = OwnWithIntFor(e.code);
        e.value = operations.value;
        e.plain = operations.plain;
        e.test = operations.test;
        e.ownWithInt = true;
        break;
      }
      e.left = Expression(left);
      e.right = Expression(binary->GetRight());
      e.value = OperatorFor(e.code);
      if (e.left->value == Own && e.right->value == Own) {
        const OwnWithOwnOperations operations = OwnWithOwnFor(e.code);
        e.value = operations.value;
        e.plain = operations.plain;
      }
      break;
    }
    case CMetaExpr::Reach::kExecute: {
      if (node->GetMetaType() != MT_EXPR_MODULE_CALL) break;
      const auto* call = static_cast<const CMetaExprModuleCall*>(node);
      const CMetaFunction* callee = call->FixedFunction(&module_);
      if (!callee) break;
      for (const CMetaExpr* argument : call->GetArguments()) e.arguments.push_back(Expression(argument));
      e.callee = callee;
      e.value = CMetaFunction::CallFlat;
      // "fib(n - 1)": the one argument worked out in place, for a function of one parameter.
      if (e.arguments.size() == 1 && e.arguments[0]->ownWithInt && callee->LinkedParameterCount() == 1) {
        e.value = CMetaFunction::CallWithOwnWithIntFor(e.arguments[0]->code);
      }
      break;
    }
  }
  return &e;
}
