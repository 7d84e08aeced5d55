// The operations of the lowered form, as the lowering picks them: one function per
// node kind, and beside it variants for the operand kinds most code meets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/runtime/lowered_code.h"

struct ObjectPlan;

namespace lowered {

// Every operation's three faces are filled in: the value, its truth and the statement.
void Complete(LoweredOp& op);

// Runs the node as the tree does: for nodes no operation is made for.
void OnTree(LoweredOp& op);

void Constant(LoweredOp& op);
void Text(LoweredOp& op);
void Variable(LoweredOp& op);
void Assign(LoweredOp& op);
// The assignment updates its variable by an operator on it, "x = x <op> y" (never "&&"
// or "||"): the tree holds both operands until the variable has its new value.
bool UpdatesItself(const LoweredOp& op);
// op.a is the value, op.b (optional) the variable read on the value's left when the
// value is an operator on the assigned variable itself.
void Binary(LoweredOp& op);
// A "+" chain on a text constant (op.C()), its operands in op.List(); at most this many.
constexpr size_t kTextChainOperands = 8;
void TextJoin(LoweredOp& op);
void Logical(LoweredOp& op);
// True for "&&" (isAnd) or "||" as Logical made it.
bool IsLogical(const LoweredOp& op, bool isAnd);
// A chain of the same logical operator, its operands from the innermost left one on in
// op.List(), tested in turn as a condition.
void LogicalChain(LoweredOp& op);
void Question(LoweredOp& op);
void Cast(LoweredOp& op);
void ModuleCall(LoweredOp& op);
void NativeCall(LoweredOp& op);
// new("C"), op.owner the class C, its plan for the module (null when it has none).
void NewInstance(LoweredOp& op, const ObjectPlan* plan);
// A constant without effect whose value (op.constant) holds no reference.
bool IsConstant(const LoweredOp& op);
void ObjectCall(LoweredOp& op);
void GetProp(LoweredOp& op);
void SetProp(LoweredOp& op);
void ArrayGet(LoweredOp& op);
void ArraySet(LoweredOp& op);

void Block(LoweredOp& op);
void Declare(LoweredOp& op);
void If(LoweredOp& op);
void For(LoweredOp& op);
void While(LoweredOp& op);
void Each(LoweredOp& op);
// a: a loop whose variables declared before it in its frame are taken at their places
// unchecked (VariablePlace::kEntered); list: those places (each in slot), checked once
// before it runs. When one misses, the loop runs as the tree runs it.
void EnteredLoop(LoweredOp& op);
void Jump(LoweredOp& op);
// list: the cases, each with a: its value and b: its block; c: the else block; d,
// when every case value is an int constant of a narrow range: a table whose list
// holds, for each int from its constant on (count of them), the first case of that
// value or null; or with code kIntCases, when they lie further apart, the table
// int_cases::Find looks in (1 << count slots); or with code kTextCases, when every case
// value is a text constant, the table text_cases::Find looks in (count slots).
constexpr int32_t kTextCases = 1;
constexpr int32_t kIntCases = 2;
void Select(LoweredOp& op);
// a: the guarded block; b: the catch block (Catch), or null when it stays on the tree,
// which binds the caught value.
void Try(LoweredOp& op);
// A catch block's statements after the first (list); framed: the first is the
// declaration of name (a name number), which the caught value is bound to.
void Catch(LoweredOp& op);
// A statement whose script calls end its work (a call as the statement, the value of
// an assignment to a variable or of a return, through operators) hands a throw that
// leaves their callee back as a pending flow, without unwinding: the operations
// between the call and the statement pass it on at once (a value of type VT_NONE with
// a flow pending), and the statement stops as a throw statement does.
void PassThrows(LoweredOp& op);
// True for an int constant, its value in value.
bool IsIntConstant(const LoweredOp& op, int32_t& value);
// True for a text constant, its text in text.
bool IsTextConstant(const LoweredOp& op, const char*& text);

// A function's body in tail form: the eval of its statement that runs last gives the
// returned value. A return there hands its value back without raising a flow; every
// other way out (a return elsewhere, a throw) leaves its flow pending, and the value
// is then of no account.
void TailReturn(LoweredOp& op);
// op.C() is the else branch, or with op.code 1 the statements after the `if`.
void TailIf(LoweredOp& op);
// op.List() runs first, then op.D() in tail form.
void TailBlock(LoweredOp& op);
// Runs the statement op.a, gives null.
void TailRun(LoweredOp& op);
// A select (as Select lays it out) whose blocks are in tail form, none null; joined:
// its staying block goes on with the statements after the select, a join point
// (LetSubjectGo) between them.
void TailSelect(LoweredOp& op, bool joined = false);
// The join point of a joined select (op.node): the subject the select made goes, as
// the select lets it go once its block is done, then op.a runs in tail form.
void LetSubjectGo(LoweredOp& op);
// op.a in tail form, unless a flow is pending: then null.
void TailUnlessFlow(LoweredOp& op);
// True when the operation only reads a constant, a variable or a member of `this`.
bool ReadsOnly(const LoweredOp& op);
// True when the operation's value is null whatever it does: it can stand in tail form.
bool GivesNull(const LoweredOp& op);

}  // namespace lowered
