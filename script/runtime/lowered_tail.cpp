// A function's body in tail form, and the throws calls hand back pending to the
// statements that hold them.
#include "script/runtime/lowered_ops.h"

#include "script/runtime/lowered_condition_faces.h"

namespace lowered {

using namespace faces;

namespace {

// ---- a function's body in tail form

// A flow the value left pending (the error of a "delete") gives way to the return, as
// when the return raises its own.
[[gnu::cold, gnu::noinline]] void RaiseReturn(CScriptContext& context, NodeValue& value) noexcept {
  context.RaiseFlow(CF_RETURN, std::move(value));
}

NodeValue TailReturnValue(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = Value(op.a, context);
  if (context.PendingFlow()) [[unlikely]] RaiseReturn(context, value);
  return value;
}

// A value with a plain face (kPlain, see PlainOf) is made without any effect, so no flow
// can be left for the return to override; one of another kind is made as any value is.
template <LoweredOp::Plain kPlain>
NodeValue TailReturnPlain(const LoweredOp& op, CScriptContext& context) {
  _vm_data plain;
  if (PlainOf<kPlain>(*op.a, context, plain)) [[likely]] return NodeValue(plain);
  return TailReturnValue(op, context);
}

// Tail operations are never null (the lowering stands a null constant in for none),
// so each passes the call on to the next.
template <LoweredOp::Test kTest>
NodeValue TailIfValue(const LoweredOp& op, CScriptContext& context) {
  if (Test<kTest>(op.a, context)) return op.b->eval(*op.b, context);
  // The statements after the `if` stop at a flow the condition left, as a block's do.
  if (op.code == 1 && context.PendingFlow()) [[unlikely]] return NullValue();
  return op.C()->eval(*op.C(), context);
}

template <LoweredOp::Test kTest>
NodeValue TailElseIfValue(const LoweredOp& op, CScriptContext& context);

template <LoweredOp::Test kTest>
bool IsTailIf(const LoweredOp& op) {
  return op.eval == &TailIfValue<kTest> || op.eval == &TailElseIfValue<kTest>;
}

// A tail `if` whose else is a tail `if` of the same kind, as an "else if" chain has, walks
// the links in one loop; the lowering picks it, so a lone `if` pays nothing for it.
template <LoweredOp::Test kTest>
NodeValue TailElseIfValue(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp* at = &op;
  while (!Test<kTest>(at->a, context)) {
    if (at->code == 1 && context.PendingFlow()) [[unlikely]] return NullValue();
    at = at->C();
    if (!IsTailIf<kTest>(*at)) return at->eval(*at, context);
  }
  return at->b->eval(*at->b, context);
}

VY_ALWAYS_INLINE inline NodeValue TailStatements(const LoweredOp& op, CScriptContext& context) {
  if (!RunList(op, context)) [[unlikely]] return NullValue();
  return op.D()->eval(*op.D(), context);
}

NodeValue TailBlockValue(const LoweredOp& op, CScriptContext& context) { return TailStatements(op, context); }

// TailBlockValue for a body of kCount statements before its last, as most are: no loop
// to keep in registers across them.
template <int32_t kCount>
NodeValue TailFewValue(const LoweredOp& op, CScriptContext& context) {
  for (int32_t i = 0; i < kCount; ++i) {
    const LoweredOp& statement = *op.List()[i];
    statement.run(statement, context);
    if (context.PendingFlow() && !statement.declares) [[unlikely]] return NullValue();
  }
  return op.D()->eval(*op.D(), context);
}

// The frame's variables that hold references are released with the return raised, as
// a return statement leaves them: a "delete" they run finds the call returning.
NodeValue TailFramedValue(const LoweredOp& op, CScriptContext& context) {
  ScriptFrame frame(context);
  NodeValue value = TailStatements(op, context);
  if (!context.Variables().PlainFrom(frame.GetFirstSlot()) && !context.PendingFlow()) [[unlikely]] {
    context.RaiseFlow(CF_RETURN, std::move(value));
  }
  return value;
}

NodeValue TailUnlessFlowValue(const LoweredOp& op, CScriptContext& context) {
  if (context.PendingFlow()) [[unlikely]] return NullValue();
  return op.a->eval(*op.a, context);
}

NodeValue TailRunValue(const LoweredOp& op, CScriptContext& context) {
  op.a->run(*op.a, context);
  return NullValue();
}

// ---- throws handed back by calls (PassThrows)

// An operator's error comes back pending as a throw that left a call does.
[[gnu::cold, gnu::noinline]] NodeValue RaiseOperatorError(CScriptContext& context, const char* fault) {
  context.RaiseOperatorError(fault);
  return NodeValue(MakeVm(VT_NONE));
}

// As Apply, an operator's error left pending for the statement to stop at.
VY_ALWAYS_INLINE inline NodeValue ApplyOrRaise(const _vm_data& left, const _vm_data& right, int32_t code,
                                               CScriptContext& context) {
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, code, out)) [[likely]] return NodeValue(out);
  } else if (ComputeDoubles(left, right, code, out)) {
    return NodeValue(out);
  }
  const char* fault = nullptr;
  NodeValue value = EvaluateOperatorOrFault(left, right, code, fault);
  if (fault) [[unlikely]] return RaiseOperatorError(context, fault);
  return value;
}

// A division or remainder whose divisor may be zero: its error is common enough
// that statements take it pending rather than unwind.
bool MayDivideByZero(const LoweredOp& op) {
  if (op.code != OP_DIV && op.code != OP_MOD) return false;
  if (!op.node || (op.node->GetMetaType() != MT_EXPR_COMPUTE && op.node->GetMetaType() != MT_EXPR_COMPARE)) {
    return false;
  }
  return !IsIntConstant(op.b) || op.b->constant.i == 0;
}

// An operator with a passing call among its operands passes the throw on at once,
// so that nothing after the call runs. Two ints are no passed throw. kIntRight: the
// right operand is an int constant (op.b), read in place, as "f(i) % 13" has it.
// The result goes to take while the operands are still held.
template <int32_t kCode, bool kIntRight, class Take>
VY_ALWAYS_INLINE inline auto PassingBinary(const LoweredOp& op, CScriptContext& context, Take&& take) {
  if constexpr (kIntRight) {
    NodeValue left = op.a->eval(*op.a, context);
    const _vm_data& right = op.b->constant;
    _vm_data out;
    if (left.type == VT_INT && ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return take(NodeValue(out));
    if (Passed(left, context)) [[unlikely]] return take(std::move(left));
    return take(ApplyOrRaise(left, right, CodeOf<kCode>(op), context));
  }
  // A left operand read as a plain record, as "s + f(i)" reads s, holds no reference:
  // nothing to make, keep or give back while the call runs.
  _vm_data plain;
  const bool read = IsVariable(op.a) ? VariablePlain(*op.a, context, plain)
                                     : op.a && op.a->plain && op.a->plain(*op.a, context, plain);
  if (read) [[likely]] {
    NodeValue right = op.b->eval(*op.b, context);
    _vm_data out;
    if (plain.type == VT_INT && right.type == VT_INT && ComputeInt(plain.i, right.i, CodeOf<kCode>(op), out))
        [[likely]] {
      return take(NodeValue(out));
    }
    if (Passed(right, context)) [[unlikely]] return take(std::move(right));
    return take(ApplyOrRaise(plain, right, CodeOf<kCode>(op), context));
  }
  NodeValue left = Value(op.a, context);
  if (Passed(left, context)) [[unlikely]] return take(std::move(left));
  NodeValue right = op.b->eval(*op.b, context);
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    _vm_data out;
    if (ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return take(NodeValue(out));
  }
  if (Passed(right, context)) [[unlikely]] return take(std::move(right));
  return take(ApplyOrRaise(left, right, CodeOf<kCode>(op), context));
}

template <int32_t kCode, bool kIntRight = false>
NodeValue PassingBinaryValue(const LoweredOp& op, CScriptContext& context) {
  return PassingBinary<kCode, kIntRight>(op, context, [](NodeValue value) { return value; });
}

// "x = x <op> f()", as the tree's update runs it: the variable takes its new value while
// the operands are still held, so what letting them go runs (a "delete") sees it.
template <int32_t kCode, bool kIntRight>
void PassingUpdate(const LoweredOp& op, CScriptContext& context) {
  PassingBinary<kCode, kIntRight>(*op.a, context, [&](NodeValue value) {
    if (Passed(value, context)) [[unlikely]] return;
    const int32_t slot = SlotOf(op.slot, context);
    if (slot >= 0) StoreMade(context.Variables(), slot, value);
  });
}

// The update of the assignment op for its operator, as PassingValue picked its value's.
LoweredOp::Run PassingUpdateOf(const LoweredOp& op) {
  const bool intRight = IsIntConstant(op.a->b);
  LoweredOp::Run run = intRight ? PassingUpdate<kAnyCode, true> : PassingUpdate<kAnyCode, false>;
  WithIntOperator(op.a->code, [&]<int32_t kCode>() {
    run = intRight ? PassingUpdate<kCode, true> : PassingUpdate<kCode, false>;
  });
  return run;
}

void PassingStore(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  if (Passed(value, context)) [[unlikely]] return;
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) StoreMade(context.Variables(), slot, value);
}

// The run of an append (Appends) whose store of the chain's value is run.
LoweredOp::Run PassingAppendOf(LoweredOp::Run run) {
  if (run == PassingStore) return AppendOr<true, PassingStore>;
  if (run == PassingUpdate<OP_ADD, false>) return AppendOr<true, PassingUpdate<OP_ADD, false>>;
  if (run == PassingUpdate<OP_ADD, true>) return AppendOr<true, PassingUpdate<OP_ADD, true>>;
  return run;
}

void PassingJump(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  if (Passed(value, context)) [[unlikely]] return;
  context.RaiseFlow(op.code, std::move(value));
}

// The passing returns of a value that keeps its int face (operators with no call under
// them, a division among them): the int is taken without a record, and only a miss (a
// zero divisor, another kind) takes the passing path.
void PassingJumpInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(*op.a, context);
  if (value == kNotInt) [[unlikely]] return PassingJump(op, context);
  context.RaiseFlow(op.code, NodeValue(VmInt(static_cast<int32_t>(value))));
}

// A passed throw goes on (the value is then of no account); any other flow gives way
// to the return, as in TailReturnValue.
NodeValue PassingTailReturnValue(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  if (context.PendingFlow() && value.type != VT_NONE) [[unlikely]] RaiseReturn(context, value);
  return value;
}

NodeValue PassingTailReturnInt(const LoweredOp& op, CScriptContext& context) {
  const int64_t value = TriedInt(*op.a, context);
  if (value != kNotInt) [[likely]] return NodeValue(VmInt(static_cast<int32_t>(value)));
  return PassingTailReturnValue(op, context);
}

// Makes the calls that value's own evaluation ends with hand a throw back, through
// the operators over them; true when it did, and value then gives a passed throw on.
// Operators nested deeper than this keep their own form, and the calls under them unwind:
// each passing operator is a machine frame of its own, and a call deep in a long
// expression must still meet the stack's limit at its entry before the operators exhaust it.
constexpr int32_t kMaxPassingDepth = 8;

bool PassingValue(const LoweredOp* value, int32_t depth = 0) {
  if (!value || depth > kMaxPassingDepth) return false;
  auto& op = const_cast<LoweredOp&>(*value);
  if (PassingCall(op)) return true;
  const int32_t type = op.node ? op.node->GetMetaType() : 0;
  if (type != MT_EXPR_COMPUTE && type != MT_EXPR_COMPARE) return false;
  // The operators with operands the calls' values go through unseen: not "&&", "||"
  // and text chains.
  if (op.code == OP_AND || op.code == OP_OR || (op.IsWide() && op.List()) || !op.b) return false;
  const bool left = PassingValue(op.a, depth + 1);
  const bool right = PassingValue(op.b, depth + 1);
  if (!left && !right && !MayDivideByZero(op)) return false;
  const bool intRight = !right && IsIntConstant(op.b);
  if (!WithIntOperator(op.code, [&]<int32_t kCode>() {
        op.eval = intRight ? PassingBinaryValue<kCode, true> : PassingBinaryValue<kCode>;
      })) {
    op.eval = intRight ? PassingBinaryValue<kAnyCode, true> : PassingBinaryValue<kAnyCode>;
  }
  op.test = TruthOfValue;
  op.plain = nullptr;
  // An int face stays: it is made only for operators with no effect under them, and
  // gives no int, with nothing done, where the operator would fail.
  return true;
}

}  // namespace

void PassThrows(LoweredOp& op) {
  if (PassingCall(op)) return;
  if (op.run == RunJump && op.code == CF_RETURN) {
    if (PassingValue(op.a)) op.run = op.a->integer ? PassingJumpInt : PassingJump;
  } else if (op.eval == TailReturnValue) {
    if (PassingValue(op.a)) op.eval = op.a->integer ? PassingTailReturnInt : PassingTailReturnValue;
  } else if (op.node && op.node->GetMetaType() == MT_EXPR_ASSIGN_LOCAL) {
    // A value with an int face has no call under it: its store keeps the form chosen for
    // it, and a division's error there unwinds.
    if (op.a && !op.a->integer && PassingValue(op.a)) {
      op.run = UpdatesItself(op) ? PassingUpdateOf(op) : PassingStore;
      if (Appends(op)) op.run = PassingAppendOf(op.run);
    }
  }
}

void TailReturn(LoweredOp& op) {
  op.eval = TailReturnValue;
  // A division's error is left pending by its value face alone (PassThrows).
  if (op.a && op.a->plain && !MayDivideByZero(*op.a)) WithInlinePlain(*op.a, [&]<LoweredOp::Plain kPlain>() { op.eval = TailReturnPlain<kPlain>; });
}

void TailIf(LoweredOp& op) {
  WithInlineTest(op.a, [&]<LoweredOp::Test kTest>() {
    op.eval = IsTailIf<kTest>(*op.C()) ? TailElseIfValue<kTest> : TailIfValue<kTest>;
  });
}

void TailBlock(LoweredOp& op) {
  static constexpr LoweredOp::Eval kFew[] = {TailBlockValue, TailFewValue<1>, TailFewValue<2>, TailFewValue<3>};
  op.eval = op.framed ? TailFramedValue : op.Count() < 4 ? kFew[op.Count()] : TailBlockValue;
}

void TailRun(LoweredOp& op) { op.eval = TailRunValue; }

void TailUnlessFlow(LoweredOp& op) { op.eval = TailUnlessFlowValue; }

}  // namespace lowered
