// The operations of the lowered form. Each does what its node's Execute does, with
// its operands run as lowered operations; the variants for operand kinds differ only
// in how fast they reach the same result, and fall back to the general operation
// whenever the kind does not hold (reading a variable or a constant has no effect).
#include "script/runtime/lowered_ops.h"

#include "common/counted.h"
#include "common/script_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/int_operators.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/operators.h"
#include "script/runtime/registry.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/script_context.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/user_object.h"

namespace lowered {

namespace {

// The slot of the innermost variable of the name: at the place the lowering found
// when it still holds the name, else by the search through every frame.
[[gnu::noinline]] int32_t SearchByName(const VariablePlace& slot, const CScriptContext& context) {
  return context.Variables().Find(slot.name);
}

[[gnu::always_inline]] inline int32_t SlotOf(const VariablePlace& slot, const CScriptContext& context) {
  if (slot.depth >= 0) [[likely]] {
    const int32_t at = context.SlotAtPlace(slot);
    if (at >= 0) [[likely]] return at;
  }
  return SearchByName(slot, context);
}

inline NodeValue Value(const LoweredOp* op, CScriptContext& context) {
  return op ? op->eval(*op, context) : NullValue();
}

NodeValue DropThenNull(const LoweredOp& op, CScriptContext& context) {
  op.run(op, context);
  return NullValue();
}

void EvalDropped(const LoweredOp& op, CScriptContext& context) { op.eval(op, context); }

bool TruthOfValue(const LoweredOp& op, CScriptContext& context) { return IsTrue(op.eval(op, context)); }

_UserObject* RunningInstance(const CScriptContext& context) {
  const ScriptFrame* frame = context.InnermostFrame();
  return frame ? frame->GetInstance() : nullptr;
}

// ---- values

NodeValue TreeValue(const LoweredOp& op, CScriptContext& context) { return op.node->Execute(context); }

NodeValue ConstantValue(const LoweredOp& op, CScriptContext&) { return NodeValue(op.constant); }

bool ConstantPlain(const LoweredOp& op, CScriptContext&, _vm_data& out) {
  out = op.constant;
  return true;
}

bool ConstantTruth(const LoweredOp& op, CScriptContext&) { return IsTrue(op.constant); }

void Nothing(const LoweredOp&, CScriptContext&) {}

NodeValue TextValue(const LoweredOp& op, CScriptContext&) { return NodeValue(VmString(op.string)); }

NodeValue VariableValue(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] return context.Variables().ValueAt(slot);
  return static_cast<const CMetaExprLocalVar*>(op.node)->ReadPredefined(context);
}

bool VariablePlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  out = context.Variables().ValueAt(slot);
  return !HoldsReference(out);
}

bool VariableTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] return IsTrue(context.Variables().ValueAt(slot));
  return IsTrue(static_cast<const CMetaExprLocalVar*>(op.node)->ReadPredefined(context));
}

// ---- operators

constexpr int32_t kAnyCode = -1;

template <int32_t kCode>
constexpr int32_t CodeOf(const LoweredOp& op) {
  return kCode == kAnyCode ? op.code : kCode;
}

[[gnu::always_inline]] inline NodeValue Apply(const _vm_data& left, const _vm_data& right, int32_t code) {
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, code, out)) [[likely]] return NodeValue(out);
  } else if (ComputeDoubles(left, right, code, out)) {
    return NodeValue(out);
  }
  return EvaluateAnyOperator(left, right, code);
}

// Both operands plain records: the operator's result, when it holds no reference.
template <int32_t kCode>
bool BinaryPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left = VmNull();
  _vm_data right;
  if (op.a && !op.a->plain(*op.a, context, left)) return false;
  if (!op.b->plain(*op.b, context, right)) return false;
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return true;
  } else if (ComputeDoubles(left, right, CodeOf<kCode>(op), out)) {
    return true;
  }
  NodeValue value = EvaluateAnyOperator(left, right, CodeOf<kCode>(op));
  if (HoldsReference(value)) return false;
  out = value;
  return true;
}

template <int32_t kCode>
NodeValue BinaryValue(const LoweredOp& op, CScriptContext& context) {
  if (op.plain) {
    _vm_data out;
    if (BinaryPlain<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  }
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  return Apply(left, right, CodeOf<kCode>(op));
}

template <int32_t kCode>
bool BinaryTruth(const LoweredOp& op, CScriptContext& context) {
  if (op.plain) {
    _vm_data out;
    if (op.plain(op, context, out)) [[likely]] return IsTrue(out);
  }
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    const int32_t truth = CompareNumbers(left.i, right.i, CodeOf<kCode>(op));
    if (truth >= 0) return truth;
  }
  return IsTrue(Apply(left, right, CodeOf<kCode>(op)));
}

// The left operand a variable, the right an int constant (op.constant).
template <int32_t kCode>
[[gnu::always_inline]] inline bool VariableWithInt(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.a->slot, context);
  if (slot < 0) [[unlikely]] return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  if (left.type == VT_INT) [[likely]] return ComputeInt(left.i, op.constant.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out);
}

template <int32_t kCode>
bool VariableWithIntPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return VariableWithInt<kCode>(op, context, out);
}

template <int32_t kCode>
NodeValue VariableWithIntValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (VariableWithInt<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

template <int32_t kCode>
bool VariableWithIntTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.a->slot, context);
  if (slot >= 0) [[likely]] {
    const _vm_data& left = context.Variables().ValueAt(slot);
    if (left.type == VT_INT) [[likely]] {
      const int32_t truth = CompareNumbers(left.i, op.constant.i, CodeOf<kCode>(op));
      if (truth >= 0) return truth;
    }
  }
  return BinaryTruth<kCode>(op, context);
}

// Both operands variables.
template <int32_t kCode>
[[gnu::always_inline]] inline bool TwoVariables(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t left = SlotOf(op.a->slot, context);
  const int32_t right = SlotOf(op.b->slot, context);
  if ((left | right) < 0) [[unlikely]] return false;
  const VariableStack& variables = context.Variables();
  const _vm_data& a = variables.ValueAt(left);
  const _vm_data& b = variables.ValueAt(right);
  if (a.type == VT_INT && b.type == VT_INT) [[likely]] return ComputeInt(a.i, b.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(a, b, CodeOf<kCode>(op), out);
}

template <int32_t kCode>
bool TwoVariablesPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return TwoVariables<kCode>(op, context, out);
}

template <int32_t kCode>
NodeValue TwoVariablesValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (TwoVariables<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

template <int32_t kCode>
bool TwoVariablesTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (TwoVariables<kCode>(op, context, out)) [[likely]] return IsTrue(out);
  return BinaryTruth<kCode>(op, context);
}

enum class Operands { kAny, kVariableWithInt, kTwoVariables };

template <int32_t kCode>
void SetBinary(LoweredOp& op, Operands operands) {
  switch (operands) {
    case Operands::kVariableWithInt:
      op.eval = VariableWithIntValue<kCode>;
      op.test = VariableWithIntTruth<kCode>;
      op.plain = VariableWithIntPlain<kCode>;
      return;
    case Operands::kTwoVariables:
      op.eval = TwoVariablesValue<kCode>;
      op.test = TwoVariablesTruth<kCode>;
      op.plain = TwoVariablesPlain<kCode>;
      return;
    case Operands::kAny:
      op.eval = BinaryValue<kCode>;
      op.test = BinaryTruth<kCode>;
      // Plain operands make a plain operator.
      if ((!op.a || op.a->plain) && op.b->plain) op.plain = BinaryPlain<kCode>;
      return;
  }
}

bool IsVariable(const LoweredOp* op) { return op && op->eval == VariableValue; }

bool IsIntConstant(const LoweredOp* op) { return op && op->eval == ConstantValue && op->constant.type == VT_INT; }

NodeValue AndValue(const LoweredOp& op, CScriptContext& context) {
  if (!IsTrue(Value(op.a, context))) return NodeValue(VmBool(false));
  return Value(op.b, context);
}

NodeValue OrValue(const LoweredOp& op, CScriptContext& context) {
  if (IsTrue(Value(op.a, context))) return NodeValue(VmBool(true));
  return Value(op.b, context);
}

NodeValue QuestionValue(const LoweredOp& op, CScriptContext& context) {
  if (op.a->test(*op.a, context)) return Value(op.b, context);
  return Value(op.c, context);
}

NodeValue CastOf(const LoweredOp& op, CScriptContext& context) { return CastValue(Value(op.a, context), op.code); }

// ---- assignment

void Store(const LoweredOp& op, CScriptContext& context) {
  NodeValue value = op.a->eval(*op.a, context);
  // The innermost variable of the name is the first frame's that has it.
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) context.Variables().Store(slot, value);
}

// "x = x <op> y": the variable is found first; without it, the value is made and
// dropped. Its int (or double) is worked out and stored in place.
// Every update the int case below does not take.
template <int32_t kCode>
[[gnu::noinline]] void UpdateAnyway(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] {
    op.a->eval(*op.a, context);
    return;
  }
  const LoweredOp& value = *op.a;
  const LoweredOp& right = *value.b;
  VariableStack& variables = context.Variables();
  if (right.plain && !HoldsReference(variables.ValueAt(slot))) {
    const _vm_data current = variables.ValueAt(slot);
    _vm_data operand;
    _vm_data out;
    if (right.plain(right, context, operand)) {
      if (ComputeDoubles(current, operand, CodeOf<kCode>(value), out)) {
        *variables.PlainAt(slot) = out;
        return;
      }
      variables.Store(slot, Apply(current, operand, CodeOf<kCode>(value)));
      return;
    }
  }
  NodeValue left = variables.ValueAt(slot);
  NodeValue operand = right.eval(right, context);
  // The right operand's frames are gone again, so the variable is still at slot.
  variables.Store(slot, Apply(left, operand, CodeOf<kCode>(value)));
}

// An int variable and a plain int operand: worked out and stored in place. Finding
// the variable and reading the operand have no effect, so any other case starts over.
template <int32_t kCode>
void Update(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  const LoweredOp& right = *op.a->b;
  if (slot >= 0 && right.plain) [[likely]] {
    VariableStack& variables = context.Variables();
    _vm_data* current = variables.PlainAt(slot);
    _vm_data operand;
    if (current->type == VT_INT && right.plain(right, context, operand) && operand.type == VT_INT) [[likely]] {
      // Both records plain: the int goes over the int without a count.
      if (ComputeInt(current->i, operand.i, CodeOf<kCode>(*op.a), *current)) [[likely]] return;
    }
  }
  UpdateAnyway<kCode>(op, context);
}

template <int32_t kCode>
void SetUpdate(LoweredOp& op) {
  op.run = Update<kCode>;
}

// ---- calls

void Arguments(const LoweredOp& op, CScriptContext& context, ArgumentArray& values) {
  for (int32_t i = 0; i < op.count; ++i) {
    const LoweredOp& argument = *op.list[i];
    // A plain record holds no reference: nothing to count or release.
    _vm_data record;
    if (argument.plain && argument.plain(argument, context, record)) [[likely]] {
      values.Borrow(record);
      continue;
    }
    // The module holds its text constants for as long as the run.
    if (argument.string) {
      values.Borrow(VmString(argument.string));
      continue;
    }
    values.Adopt(argument.eval(argument, context));
  }
}

// A few arguments in fixed room: plain records, and a bit for each that holds a
// reference of its own, released when the call is over (the last one first).
class FewArguments {
 public:
  static constexpr int32_t kSlots = 4;

  FewArguments() = default;
  FewArguments(const FewArguments&) = delete;
  FewArguments& operator=(const FewArguments&) = delete;
  ~FewArguments() {
    if (held_) [[unlikely]] Release();
  }

  void Evaluate(const LoweredOp& op, CScriptContext& context) {
    for (int32_t i = 0; i < op.count; ++i) {
      const LoweredOp& argument = *op.list[i];
      if (argument.plain && argument.plain(argument, context, values_[i])) [[likely]] continue;
      // The module holds its text constants for as long as the run.
      if (argument.string) {
        values_[i] = VmString(argument.string);
        continue;
      }
      values_[i] = argument.eval(argument, context).Detach();
      if (HoldsReference(values_[i])) held_ |= 1u << i;
    }
  }
  const _vm_data* Data() const { return values_; }
  // Null when there are no arguments, as callees expect.
  int32_t Count(const LoweredOp& op) const { return op.count; }
  _vm_data* Data(const LoweredOp& op) { return op.count ? values_ : nullptr; }

 private:
  [[gnu::noinline]] void Release() {
    for (int32_t i = kSlots - 1; i >= 0; --i) {
      if (held_ & (1u << i)) DropValue(values_[i]);
    }
  }

  uint32_t held_ = 0;
  _vm_data values_[kSlots];
};

NodeValue CallModule(const LoweredOp& op, CScriptContext& context) {
  // Functions of the running module run their executable form.
  if (op.count <= FewArguments::kSlots && context.Lowered()) [[likely]] {
    FewArguments arguments;
    arguments.Evaluate(op, context);
    return op.callee->CallLowered(context, op.count, op.count ? arguments.Data() : nullptr);
  }
  ArgumentArray arguments;
  Arguments(op, context, arguments);
  return op.callee->Invoke(context, nullptr, nullptr, op.callee, arguments.GetCount(), arguments.GetData());
}

NodeValue CallNative(const LoweredOp& op, CScriptContext& context) {
  NativeFunction function = FindNativeFunction(context, op.text);
  if (!function) return NullValue();
  ArgumentArray arguments;
  Arguments(op, context, arguments);
  return CallNativeFunction(context, function, arguments);
}

template <class Arguments>
[[gnu::always_inline]] inline NodeValue CallObjectWith(const LoweredOp& op, CScriptContext& context) {
  Arguments arguments;
  // `this` at its own level is the running method's object, which its caller holds.
  if (op.self) {
    _UserObject* self = RunningInstance(context);
    if (self && self->GetLevel() == 0) {
      arguments.Evaluate(op, context);
      return CallObjectMethod(context, self, self, op.name, op.text, arguments.Count(op), arguments.Data(op));
    }
  }
  NodeValue target = op.a->eval(*op.a, context);
  CheckCallTarget(target);
  arguments.Evaluate(op, context);
  return CallObjectMethod(context, target.o, AsInstance(target.o), op.name, op.text, arguments.Count(op),
                          arguments.Data(op));
}

// Any count of arguments, in an ArgumentArray.
class ManyArguments {
 public:
  void Evaluate(const LoweredOp& op, CScriptContext& context) { Arguments(op, context, values_); }
  int32_t Count(const LoweredOp&) const { return values_.GetCount(); }
  _vm_data* Data(const LoweredOp&) { return values_.GetData(); }

 private:
  ArgumentArray values_;
};

NodeValue CallObject(const LoweredOp& op, CScriptContext& context) {
  if (op.count <= FewArguments::kSlots) [[likely]] return CallObjectWith<FewArguments>(op, context);
  return CallObjectWith<ManyArguments>(op, context);
}

// ---- members and elements

NodeValue ReadProp(const LoweredOp& op, CScriptContext& context) {
  if (op.self) {
    if (const _UserObject* self = RunningInstance(context)) return ReadOwnMember(context, *self, op.name, op.text);
  }
  NodeValue object = op.a->eval(*op.a, context);
  return ReadProperty(context, object, op.name, op.text);
}

void WriteProp(const LoweredOp& op, CScriptContext& context) {
  if (op.self) {
    if (_UserObject* self = RunningInstance(context)) {
      NodeValue value = Value(op.b, context);
      WriteOwnMember(context, *self, op.name, op.text, value);
      return;
    }
  }
  NodeValue object = op.a->eval(*op.a, context);
  CheckPropertyObject(object);
  NodeValue value = Value(op.b, context);
  WriteProperty(context, object, op.name, op.text, value);
}

NodeValue ReadElement(const LoweredOp& op, CScriptContext& context) {
  NodeValue collection = Value(op.a, context);
  NodeValue index = Value(op.b, context);
  return GetElement(collection, index);
}

// The index as a plain record; a variable index is read in place.
template <bool kVariableIndex>
[[gnu::always_inline]] inline bool PlainIndex(const LoweredOp& op, CScriptContext& context, _vm_data& index) {
  if constexpr (kVariableIndex) {
    const int32_t slot = SlotOf(op.b->slot, context);
    if (slot < 0) [[unlikely]] return false;
    index = context.Variables().ValueAt(slot);
    return !HoldsReference(index);
  } else {
    return op.b->plain(*op.b, context, index);
  }
}

// The collection in a variable (op.a) and its plain index (op.b): the collection as
// the variable holds it, without a reference of its own; null when they are of
// another kind, with nothing done.
template <bool kVariableIndex>
[[gnu::always_inline]] inline IScriptCollection* HeldCollection(const LoweredOp& op, CScriptContext& context,
                                                                _vm_data& index) {
  const int32_t slot = SlotOf(op.a->slot, context);
  if (slot < 0 || !PlainIndex<kVariableIndex>(op, context, index)) [[unlikely]] return nullptr;
  return CollectionOf(context.Variables().ValueAt(slot));
}

// The variable keeps the collection alive: with a plain key no collection runs script
// code while it finds the element (no text form is asked for), so nothing can rebind
// the variable before the element is copied out.
template <bool kVariableIndex>
NodeValue ReadVariableElement(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  if (IScriptCollection* items = HeldCollection<kVariableIndex>(op, context, index)) [[likely]] {
    _vm_data out = VmNull();
    return NodeValue(*items->GetArrayProp(&out, index));
  }
  return ReadElement(op, context);
}

void WriteElement(const LoweredOp& op, CScriptContext& context) {
  NodeValue collection = Value(op.a, context);
  NodeValue index = Value(op.b, context);
  IScriptCollection* items = CollectionForSet(collection);
  NodeValue value = Value(op.c, context);
  items->SetArrayProp(index, value);
}

// The value may run script code and the store may release an object whose "delete"
// does, so the collection is held for both; only the variable's reference is skipped.
template <bool kVariableIndex>
void WriteVariableElement(const LoweredOp& op, CScriptContext& context) {
  _vm_data index;
  IScriptCollection* items = HeldCollection<kVariableIndex>(op, context, index);
  if (!items) [[unlikely]] return WriteElement(op, context);
  const sobject<IScriptCollection> hold(items);
  NodeValue value = Value(op.c, context);
  items->SetArrayProp(index, value);
}

// ---- statements

void TreeStatement(const LoweredOp& op, CScriptContext& context) { op.node->Execute(context); }

void RunStatements(const LoweredOp& op, CScriptContext& context) {
  for (int32_t i = 0; i < op.count; ++i) {
    const LoweredOp& statement = *op.list[i];
    statement.run(statement, context);
    // A break, continue, return or throw leaves the block here.
    if (!statement.declares && context.PendingFlow()) [[unlikely]] return;
  }
}

// A block without declarations runs in the frame below it: its own would only repeat
// that frame's method context. Lowered code always has a frame below it but in the
// main block, which is framed.
void RunFramed(const LoweredOp& op, CScriptContext& context) {
  ScriptFrame frame(context);
  RunStatements(op, context);
}

// Declared before the initialiser runs, so the initialiser sees the new null variable.
void RunDeclare(const LoweredOp& op, CScriptContext& context) {
  ScriptFrame* frame = context.InnermostFrame();
  frame->DeclareVar(op.name, VmNull());
  if (!op.a) return;
  NodeValue value = op.a->eval(*op.a, context);
  frame->SetFrameVar(op.name, value);
}

void RunIf(const LoweredOp& op, CScriptContext& context) {
  if (op.a->test(*op.a, context)) {
    if (op.b) op.b->run(*op.b, context);
  } else if (op.c) {
    op.c->run(*op.c, context);
  }
}

// kLeave: a return or throw raised in the body, which the loop lets pass.
enum class BodyExit { kNormal, kContinue, kBreak, kLeave };

[[gnu::noinline]] BodyExit ThrownFlow(const CControlFlow& flow) {
  if (flow.kind == CF_BREAK) return BodyExit::kBreak;
  if (flow.kind == CF_CONTINUE) return BodyExit::kContinue;
  throw;
}

// Runs a loop body; break and continue end here, every other signal passes on. A
// signal comes raised in the context from the body's own statements, or thrown when
// it left a function called in the body.
[[gnu::always_inline]] inline BodyExit RunBody(const LoweredOp* body, CScriptContext& context) {
  if (!body) return BodyExit::kNormal;
  try {
    body->run(*body, context);
  } catch (const CControlFlow& flow) {
    return ThrownFlow(flow);
  }
  switch (context.PendingFlow()) {
    case 0: return BodyExit::kNormal;
    case CF_BREAK: context.TakeFlowValue(); return BodyExit::kBreak;
    case CF_CONTINUE: context.TakeFlowValue(); return BodyExit::kContinue;
    default: return BodyExit::kLeave;
  }
}

inline bool EndsLoop(BodyExit exit) { return exit == BodyExit::kBreak || exit == BodyExit::kLeave; }

inline bool Holds(const LoweredOp* condition, CScriptContext& context) {
  return !condition || condition->test(*condition, context);
}

// a: initialiser, b: condition, c: step, d: body.
void RunFor(const LoweredOp& op, CScriptContext& context) {
  if (op.a) op.a->run(*op.a, context);
  while (Holds(op.b, context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody(op.d, context))) break;
    if (op.c) op.c->run(*op.c, context);
  }
}

// a: condition, d: body; code 1 tests after the body.
void RunWhile(const LoweredOp& op, CScriptContext& context) {
  if (op.code == 1) {
    for (;;) {
      RunTimeLimit::Turn();
      const BodyExit exit = RunBody(op.d, context);
      if (EndsLoop(exit)) break;
      if (exit == BodyExit::kContinue) continue;
      if (!Holds(op.a, context)) break;
    }
    return;
  }
  while (Holds(op.a, context)) {
    RunTimeLimit::Turn();
    if (EndsLoop(RunBody(op.d, context))) break;
  }
}

void RunJump(const LoweredOp& op, CScriptContext& context) {
  if (op.code == CF_BREAK || op.code == CF_CONTINUE) return context.RaiseFlow(op.code, NodeValue(VmInt(0)));
  context.RaiseFlow(op.code, Value(op.a, context));
}

}  // namespace

void Complete(LoweredOp& op) {
  if (!op.eval) op.eval = DropThenNull;
  if (!op.run) op.run = EvalDropped;
  if (!op.test) op.test = TruthOfValue;
}

void OnTree(LoweredOp& op) {
  op.eval = TreeValue;
  op.run = TreeStatement;
}

void Constant(LoweredOp& op) {
  op.eval = ConstantValue;
  op.plain = ConstantPlain;
  op.test = ConstantTruth;
  op.run = Nothing;
}

void Text(LoweredOp& op) {
  op.eval = TextValue;
  op.run = Nothing;
}

void Variable(LoweredOp& op) {
  op.eval = VariableValue;
  op.test = VariableTruth;
  op.plain = VariablePlain;
}

void Binary(LoweredOp& op) {
  Operands operands = Operands::kAny;
  if (IsVariable(op.a) && IsIntConstant(op.b)) {
    operands = Operands::kVariableWithInt;
    op.constant = op.b->constant;
  } else if (IsVariable(op.a) && IsVariable(op.b)) {
    operands = Operands::kTwoVariables;
  }
  const bool known = WithIntOperator(op.code, [&]<int32_t kCode>() { SetBinary<kCode>(op, operands); });
  if (!known) SetBinary<kAnyCode>(op, operands);
}

void Logical(LoweredOp& op) { op.eval = op.code == OP_AND ? AndValue : OrValue; }

void Question(LoweredOp& op) { op.eval = QuestionValue; }

void Cast(LoweredOp& op) { op.eval = CastOf; }

void Assign(LoweredOp& op) {
  op.run = Store;
  const LoweredOp* value = op.a;
  // An update of the variable itself by an operator (never "&&" or "||").
  const bool updates = value && value->eval != AndValue && value->eval != OrValue && value->b &&
                       IsVariable(value->a) && value->a->slot.name == op.slot.name && value->code != 0 &&
                       value->node && (value->node->GetMetaType() == MT_EXPR_COMPUTE);
  if (updates) {
    const bool known = WithIntOperator(value->code, [&]<int32_t kCode>() { SetUpdate<kCode>(op); });
    if (!known) SetUpdate<kAnyCode>(op);
  }
  op.eval = DropThenNull;
}

void ModuleCall(LoweredOp& op) { op.eval = CallModule; }

void NativeCall(LoweredOp& op) { op.eval = CallNative; }

void ObjectCall(LoweredOp& op) { op.eval = CallObject; }

void GetProp(LoweredOp& op) { op.eval = ReadProp; }

void SetProp(LoweredOp& op) { op.run = WriteProp; }

void ArrayGet(LoweredOp& op) {
  op.eval = ReadElement;
  if (!IsVariable(op.a) || !op.b || !op.b->plain) return;
  op.eval = IsVariable(op.b) ? ReadVariableElement<true> : ReadVariableElement<false>;
}

void ArraySet(LoweredOp& op) {
  op.run = WriteElement;
  if (!IsVariable(op.a) || !op.b || !op.b->plain) return;
  op.run = IsVariable(op.b) ? WriteVariableElement<true> : WriteVariableElement<false>;
}

void Block(LoweredOp& op) { op.run = op.framed ? RunFramed : RunStatements; }

void Declare(LoweredOp& op) {
  op.run = RunDeclare;
  op.declares = true;
}

void If(LoweredOp& op) { op.run = RunIf; }

void For(LoweredOp& op) { op.run = RunFor; }

void While(LoweredOp& op) { op.run = RunWhile; }

void Jump(LoweredOp& op) { op.run = RunJump; }

}  // namespace lowered
