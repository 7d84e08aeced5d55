// The tests of conditions and the steps of loops that the statements run in line, and a
// list of statements run in place.
#pragma once

#include "script/runtime/lowered_int_faces.h"

namespace lowered::faces {

// False when a statement left a flow pending.
// The list's bounds stay in registers across the statements, and a declaration is
// looked at only when a flow is pending.
VY_ALWAYS_INLINE inline bool RunList(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp* const* at = op.List();
  const LoweredOp* const* const end = at + op.Count();
  for (; at != end; ++at) {
    const LoweredOp& statement = **at;
    statement.run(statement, context);
    // A break, continue, return or throw leaves the block here.
    if (context.PendingFlow() && !statement.declares) [[unlikely]] return false;
  }
  return true;
}

// A break, continue, return or throw statement (lowered_statements.cpp).
void RunJump(const LoweredOp& op, CScriptContext& context);

// The condition's own test: kTest when the lowering knows it (see WithInlineTest), else
// through the operation.
inline bool AnyTest(const LoweredOp& op, CScriptContext& context) { return op.test(op, context); }
// A loop without a condition.
inline bool Always(const LoweredOp&, CScriptContext&) { return true; }
template <LoweredOp::Test kTest>
VY_ALWAYS_INLINE inline bool Test(const LoweredOp* op, CScriptContext& context) {
  if constexpr (kSameFace<kTest, Always>) {
    return true;
  } else if constexpr (kSameFace<kTest, AnyTest>) {
    return op->test(*op, context);
  } else {
    return kTest(*op, context);
  }
}

// The tests of the operators on a variable and an int or double constant or on two
// variables.
template <int32_t... kCodes, class Visit>
bool VisitTestOperators(LoweredOp::Test face, Visit& visit, std::integer_sequence<int32_t, kCodes...>) {
  return VisitKnown<&VariableWithIntTruth<kCodes>..., &TwoVariablesTruth<kCodes>...,
                    &ElementWithVariableTruth<kCodes>..., &VariableWithTextTruth<kCodes>...,
                    &FastTruth<kCodes, VariableWithDouble<kCodes>>...>(face, visit);
}

// Calls visit.operator()<kTest>() with the test of condition as a constant: a comparison
// of a variable with an int or double constant or with another variable, Always for no condition
// or a constant that holds, or AnyTest.
template <class Visit>
void WithInlineTest(const LoweredOp* condition, Visit&& visit) {
  using Comparisons = std::integer_sequence<int32_t, OP_LT, OP_LE, OP_GT, OP_GE, OP_EQ, OP_NE>;
  // A constant that holds, as in "while (true)", is not read at all.
  if (!condition || (condition->eval == ConstantValue && IsTrue(condition->constant))) {
    return visit.template operator()<Always>();
  }
  if (VisitTestOperators(condition->test, visit, Comparisons())) return;
  if (PrefersInt(condition)) return visit.template operator()<IntTest>();
  visit.template operator()<AnyTest>();
}

// "&&" (kAnd) and "||" as conditions, their left operand's test kLeft inline when the
// lowering knows it (WithInlineTest).
template <bool kAnd, LoweredOp::Test kLeft>
bool LogicalTruth(const LoweredOp& op, CScriptContext& context) {
  if (Test<kLeft>(op.a, context) != kAnd) return !kAnd;
  return op.b->test(*op.b, context);
}

// "a || b || c ..." ("&&" when kAnd) as a condition: each operand's own test in turn
// (op.List(), op.Count() of them) until one decides, as the nested operators would.
template <bool kAnd>
bool LogicalChainTruth(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp* const* operand = op.List();
  const LoweredOp* const* last = op.List() + op.Count() - 1;
  for (; operand != last; ++operand) {
    if ((*operand)->test(**operand, context) != kAnd) return !kAnd;
  }
  return (*last)->test(**last, context);
}

// A loop's step: kStep when the lowering knows it, else through the operation.
inline void AnyStep(const LoweredOp& op, CScriptContext& context) { op.run(op, context); }
inline void NoStep(const LoweredOp&, CScriptContext&) {}
template <LoweredOp::Run kStep>
VY_ALWAYS_INLINE inline void Step(const LoweredOp* op, CScriptContext& context) {
  if constexpr (kSameFace<kStep, NoStep>) {
    return;
  } else if constexpr (kSameFace<kStep, AnyStep>) {
    op->run(*op, context);
  } else {
    kStep(*op, context);
  }
}

// An int variable counted up or down by a constant, as "i++" and "i--" are.
template <class Visit>
void WithInlineStep(const LoweredOp* step, Visit&& visit) {
  if (!step) return visit.template operator()<NoStep>();
  if (step->run == Update<OP_ADD, ConstantPlain>) return visit.template operator()<Update<OP_ADD, ConstantPlain>>();
  if (step->run == Update<OP_SUB, ConstantPlain>) return visit.template operator()<Update<OP_SUB, ConstantPlain>>();
  visit.template operator()<AnyStep>();
}

}  // namespace lowered::faces
