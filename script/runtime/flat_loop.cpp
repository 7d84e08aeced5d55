// Decoding a loop into int operations, and binding its variables.
#include "script/runtime/flat_loop.h"

#include "script/runtime/int_operators.h"
#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_loop.h"
#include "script/runtime/run_time_limit.h"
#include "script/runtime/script_context.h"

namespace {

// The literal sits in a itself, so no variable is read.
int32_t Constant(const LoopOperation& expr, LoopVariables) { return expr.a; }
// a is the variable's number, an index into the array Bind filled; reading i directly relies on
// Bind having checked that every read variable holds an int.
int32_t Variable(const LoopOperation& expr, LoopVariables variables) { return variables[expr.a]->i; }

// "x op 5" in one call: a is the variable's number and b the literal, so no child operations are
// run.
template <int32_t kCode>
int32_t VariableConstant(const LoopOperation& expr, LoopVariables variables) {
  return ApplyInt<kCode>(variables[expr.a]->i, expr.b);
}
// Both operands are variables: a and b are their numbers.
template <int32_t kCode>
int32_t VariableVariable(const LoopOperation& expr, LoopVariables variables) {
  return ApplyInt<kCode>(variables[expr.a]->i, variables[expr.b]->i);
}
// The general form for one operator: left runs before right, then the operator joins their ints.
template <int32_t kCode>
int32_t Operands(const LoopOperation& expr, LoopVariables variables) {
  const int32_t left = expr.left->Run(variables);
  return ApplyInt<kCode>(left, expr.right->Run(variables));
}

// "&&" and "||" where only their truth counts: a condition's.
int32_t And(const LoopOperation& expr, LoopVariables variables) {
  // The result is 0 or 1, not an operand's value. The right side is not run when the left is 0;
  // for Or, when the left is non-zero.
  return expr.left->Run(variables) != 0 && expr.right->Run(variables) != 0;
}
int32_t Or(const LoopOperation& expr, LoopVariables variables) {
  return expr.left->Run(variables) != 0 || expr.right->Run(variables) != 0;
}

// Replaces the whole record with an int. This is why a variable that is only written may hold a
// record of another kind when the loop is bound.
void Assign(const LoopStatement& store, LoopVariables variables) {
  *variables[store.target] = VmInt(store.value->Run(variables));
}
// "x = x op c" in place: target 3, store.b 1 and OP_ADD leave 4. ChooseRunner recognises
// UpdateConstant<OP_ADD> and UpdateConstant<OP_SUB> by address when it looks for a counted step.
template <int32_t kCode>
void UpdateConstant(const LoopStatement& store, LoopVariables variables) {
  _vm_data* target = variables[store.target];
  *target = VmInt(ApplyInt<kCode>(target->i, store.b));
}
// Like UpdateConstant, but b is the number of the variable that is read.
template <int32_t kCode>
void UpdateVariable(const LoopStatement& store, LoopVariables variables) {
  _vm_data* target = variables[store.target];
  *target = VmInt(ApplyInt<kCode>(target->i, variables[store.b]->i));
}
template <int32_t kCode>
void Update(const LoopStatement& store, LoopVariables variables) {
  // Reads have no effect, so the variable may be read after the right operand.
  const int32_t right = store.value->Run(variables);
  _vm_data* target = variables[store.target];
  *target = VmInt(ApplyInt<kCode>(target->i, right));
}

// Statement always makes both blocks, so neither pointer is null; an "if" without an else gets an
// empty otherwise block.
void If(const LoopStatement& store, LoopVariables variables) {
  const LoopBlock& taken = store.value->Run(variables) != 0 ? *store.then : *store.otherwise;
  for (const LoopStatement& statement : taken) statement.Run(variables);
}

// A nested loop reuses the fields: then is its body and otherwise its step, which runs after each
// pass. Turn is called once per pass, as the outer runners do.
void NestedLoop(const LoopStatement& store, LoopVariables variables) {
  while (store.value->Run(variables) != 0) {
    RunTimeLimit::Turn();
    for (const LoopStatement& statement : *store.then) statement.Run(variables);
    for (const LoopStatement& statement : *store.otherwise) statement.Run(variables);
  }
}
// The body runs at least once before the condition is tested. otherwise is not run here; Nested is
// given no step for a while loop, so that block is empty.
void NestedPostTest(const LoopStatement& store, LoopVariables variables) {
  do {
    RunTimeLimit::Turn();
    for (const LoopStatement& statement : *store.then) statement.Run(variables);
  } while (store.value->Run(variables) != 0);
}

// The six forms for one operator, filled together by ShapesFor so that Update and Expression can
// pick the one the operands fit.
struct Shapes {
  LoopEval variableConstant = nullptr;
  LoopEval variableVariable = nullptr;
  LoopEval operands = nullptr;
  LoopRun updateConstant = nullptr;
  LoopRun updateVariable = nullptr;
  LoopRun update = nullptr;
};

// The operations of an operator this form covers; false for the rest.
bool ShapesFor(int32_t code, Shapes& shapes) {
  // The lambda fills every field with the instantiations for kCode. WithIntOperator's result
  // decides whether the operator is covered at all.
  return WithIntOperator(code, [&]<int32_t kCode>() {
    shapes = {VariableConstant<kCode>, VariableVariable<kCode>, Operands<kCode>,
              UpdateConstant<kCode>,   UpdateVariable<kCode>,   Update<kCode>};
  });
}

// Relies on the relational codes lying together from OP_LT to OP_NE; ComparedRunner maps these six
// codes.
bool IsRelation(int32_t code) { return code >= OP_LT && code <= OP_NE; }

// True only for a literal whose value is a VT_INT; a null node, another node kind or another value
// kind gives false and leaves value untouched.
bool IntLiteral(const CMetaExpr* node, int32_t& value) {
  if (!node || node->GetMetaType() != MT_EXPR_LITERAL) return false;
  const _vm_data& constant = static_cast<const CMetaExprLiteral*>(node)->GetValue();
  if (constant.type != VT_INT) return false;
  value = constant.i;
  return true;
}

}  // namespace

// Writes straight into the FlatLoop's private fields. Any false result makes Of drop the
// half-built loop. read_ collects the numbers of variables read anywhere, and Done turns them into
// a flag per variable.
class FlatLoop::Builder {
 public:
  explicit Builder(FlatLoop& loop) : loop_(loop) {}

  // The initializer is not built: Run starts at the condition. ChooseRunner must follow the step,
  // since it inspects step_.run to decide whether the loop is counted.
  bool Build(const CMetaFor& source) {
    if (!Condition(source.GetCondition()) || !Block(source.GetBody(), loop_.body_)) return false;
    if (const CMetaExpr* step = source.GetStep()) {
      if (!Store(step, loop_.step_)) return false;
      loop_.hasStep_ = true;
    }
    ChooseRunner(source.GetCondition());
    return Done();
  }

  // A post-test loop overrides whatever ChooseRunner chose, because every compared runner tests
  // the condition before the first pass.
  bool Build(const CMetaWhile& source) {
    if (!Condition(source.GetCondition()) || !Block(source.GetBody(), loop_.body_)) return false;
    ChooseRunner(source.GetCondition());
    if (source.IsPostTest()) loop_.runner_ = RunPostTest;
    return Done();
  }

 private:
  using Runner = FlatLoop::Runner;

  // Truth rather than Expression, so "&&" and "||" in a condition become And and Or.
  bool Condition(const CMetaExpr* condition) {
    loop_.condition_ = Truth(condition);
    return loop_.condition_ != nullptr;
  }

  // Sizes the flags to every numbered variable, false by default. A number collected twice only
  // sets its flag again.
  bool Done() {
    loop_.read_.resize(loop_.variables_.size(), false);
    for (const int32_t number : read_) loop_.read_[number] = true;
    return true;
  }

  // A block without declarations; an absent one is empty. A for loop in it is its
  // initializer and then the loop itself.
  bool Block(const CMetaFrame* block, LoopBlock& out) {
    // An absent block is empty. A declaring block is refused, because its "var"s would need a
    // frame the bound array does not cover.
    if (!block) return true;
    if (block->Declares()) return false;
    for (const CMetaObject* statement : block->GetStatements()) {
      // A for loop inside is flattened into two statements here: its initializer as a store, then
      // the loop itself.
      if (statement && statement->GetMetaType() == MT_FOR) {
        if (!For(*static_cast<const CMetaFor*>(statement), out)) return false;
        continue;
      }
      LoopStatement store;
      if (!Statement(statement, store)) return false;
      out.push_back(store);
    }
    return true;
  }

  bool Statement(const CMetaObject* node, LoopStatement& store) {
    // A null node gets type 0 and falls through to Store, which refuses it. Every other kind
    // except while and if goes to Store as well.
    const int32_t type = node ? node->GetMetaType() : 0;
    if (type == MT_WHILE) {
      const auto* loop = static_cast<const CMetaWhile*>(node);
      return Nested(loop->GetCondition(), loop->GetBody(), nullptr, loop->IsPostTest(), store);
    }
    if (type != MT_IF) return Store(node, store);
    const auto* branch = static_cast<const CMetaIf*>(node);
    store.run = If;
    store.value = Truth(branch->GetCondition());
    if (!store.value) return false;
    // blocks_ is a forward_list, so these blocks keep their addresses as more are added; then and
    // otherwise point at them.
    LoopBlock& then = loop_.blocks_.emplace_front();
    LoopBlock& otherwise = loop_.blocks_.emplace_front();
    store.then = &then;
    store.otherwise = &otherwise;
    const CMetaElse* other = branch->GetElse();
    return Block(branch->GetThenBlock(), then) && Block(other ? other->GetBlock() : nullptr, otherwise);
  }

  bool For(const CMetaFor& loop, LoopBlock& out) {
    if (const CMetaExpr* initializer = loop.GetInitializer()) {
      LoopStatement first;
      if (!Store(initializer, first)) return false;
      out.push_back(first);
    }
    LoopStatement store;
    if (!Nested(loop.GetCondition(), loop.GetBody(), loop.GetStep(), false, store)) return false;
    out.push_back(store);
    return true;
  }

  // A loop inside the loop: value its condition, then its body and otherwise its step.
  bool Nested(const CMetaExpr* condition, const CMetaFrame* body, const CMetaExpr* step, bool postTest,
              LoopStatement& store) {
    store.run = postTest ? NestedPostTest : NestedLoop;
    store.value = Truth(condition);
    if (!store.value) return false;
    LoopBlock& passes = loop_.blocks_.emplace_front();
    LoopBlock& steps = loop_.blocks_.emplace_front();
    store.then = &passes;
    store.otherwise = &steps;
    if (!Block(body, passes)) return false;
    if (!step) return true;
    LoopStatement last;
    if (!Store(step, last)) return false;
    steps.push_back(last);
    return true;
  }

  // Only an assignment to a variable of the function's own frames is taken. The "x = x op ..."
  // forms are tried first, and otherwise the value is built as a general expression.
  bool Store(const CMetaObject* node, LoopStatement& store) {
    if (!node || node->GetMetaType() != MT_EXPR_ASSIGN_LOCAL) return false;
    const auto* assign = static_cast<const CMetaExprAssignLocal*>(node);
    store.target = Number(assign->GetLinkedSlot());
    if (store.target < 0) return false;
    if (Update(assign->GetValue(), store)) return true;
    store.run = Assign;
    store.value = Expression(assign->GetValue());
    return store.value != nullptr;
  }

  // "x = x op y" for the store's own target x.
  bool Update(const CMetaExpr* value, LoopStatement& store) {
    // Example: "i = i + 1" becomes UpdateConstant<OP_ADD> with b = 1; "i = i + j" becomes
    // UpdateVariable with b = j's number; "i = i + j * 2" becomes Update with value holding the
    // multiplication.
    const int32_t type = value ? value->GetMetaType() : 0;
    if (type != MT_EXPR_COMPUTE && type != MT_EXPR_COMPARE) return false;
    const auto* binary = static_cast<const CMetaExprBinary*>(value);
    const CMetaExpr* left = binary->GetLeft();
    Shapes shapes;
    if (!left || left->GetMetaType() != MT_EXPR_LOCAL_VAR || !binary->GetRight() ||
        !ShapesFor(binary->GetOperator(), shapes) || !Divides(binary)) {
      return false;
    }
    if (Number(static_cast<const CMetaExprLocalVar*>(left)->GetLinkedSlot()) != store.target) return false;
    // The update reads its own target, so the target must hold an int when the loop is bound.
    read_.push_back(store.target);
    if (IntLiteral(binary->GetRight(), store.b)) {
      store.run = shapes.updateConstant;
      return true;
    }
    if (binary->GetRight()->GetMetaType() == MT_EXPR_LOCAL_VAR) {
      store.b = Read(binary->GetRight());
      store.run = shapes.updateVariable;
      return store.b >= 0;
    }
    store.run = shapes.update;
    store.value = Expression(binary->GetRight());
    return store.value != nullptr;
  }

  // Only a divisor known here cannot fail.
  static bool Divides(const CMetaExprBinary* binary) {
    // Any operator that does not divide passes. A divisor must be a literal other than 0 or -1,
    // since the smallest int divided by -1 does not fit in 32 bits.
    const int32_t code = binary->GetOperator();
    if (!DividesBy(code)) return true;
    int32_t divisor = 0;
    return IntLiteral(binary->GetRight(), divisor) && divisor != 0 && divisor != -1;
  }

  // The runner for the loop's condition: a relation of a variable with a constant or
  // another variable is tested in the runner itself, and a step that adds a constant to
  // that variable is made there too.
  void ChooseRunner(const CMetaExpr* condition) {
    // Leaves the runner at RunAny unless the shape fits. When it does, condition_ was built by
    // Expression as VariableConstant or VariableVariable, so condition_->a is the variable's
    // number and condition_->b the literal or the other variable's number.
    if (condition->GetMetaType() != MT_EXPR_COMPARE) return;
    const auto* compare = static_cast<const CMetaExprBinary*>(condition);
    const int32_t code = compare->GetOperator();
    const CMetaExpr* left = compare->GetLeft();
    const CMetaExpr* right = compare->GetRight();
    int32_t constant = 0;
    if (!IsRelation(code) || left->GetMetaType() != MT_EXPR_LOCAL_VAR) return;
    const bool byConstant = IntLiteral(right, constant);
    if (!byConstant && right->GetMetaType() != MT_EXPR_LOCAL_VAR) return;
    const LoopStatement& step = loop_.step_;
    const bool adds = step.run == UpdateConstant<OP_ADD>;
    // Counted only when the step adds or subtracts a literal on the condition's own variable.
    const bool counted =
        loop_.hasStep_ && step.target == loop_.condition_->a && (adds || step.run == UpdateConstant<OP_SUB>);
    // Wraps as two's complement, as the operator does.
    loop_.countStep_ = adds ? static_cast<uint32_t>(step.b) : 0u - static_cast<uint32_t>(step.b);
    if (byConstant) {
      loop_.runner_ = counted ? ComparedRunner<true, true>(code) : ComparedRunner<true, false>(code);
    } else {
      loop_.runner_ = counted ? ComparedRunner<false, true>(code) : ComparedRunner<false, false>(code);
    }
  }

  template <bool kConstant, bool kCounted>
  static Runner ComparedRunner(int32_t code) {
    switch (code) {
      case OP_LT: return RunCompared<OP_LT, kConstant, kCounted>;
      case OP_LE: return RunCompared<OP_LE, kConstant, kCounted>;
      case OP_GT: return RunCompared<OP_GT, kConstant, kCounted>;
      case OP_GE: return RunCompared<OP_GE, kConstant, kCounted>;
      case OP_EQ: return RunCompared<OP_EQ, kConstant, kCounted>;
      default: return RunCompared<OP_NE, kConstant, kCounted>;
    }
  }

  // The variable's number among the loop's, or -1 when it is not of the running
  // function's own frames or the loop has too many.
  int32_t Number(const LinkedSlot& linked) {
    // Slots are matched on depth, position and name, so a variable seen again keeps its number:
    // the first new slot is 0 and a repeat is 0 again. A 17th distinct variable gives -1, since
    // the bound array holds kMaxVariables entries.
    if (linked.depth < 0) return -1;
    std::vector<LinkedSlot>& variables = loop_.variables_;
    for (size_t i = 0; i < variables.size(); ++i) {
      const LinkedSlot& known = variables[i];
      if (known.depth == linked.depth && known.position == linked.position && known.name == linked.name) {
        return static_cast<int32_t>(i);
      }
    }
    if (variables.size() == static_cast<size_t>(kMaxVariables)) return -1;
    variables.push_back(linked);
    return static_cast<int32_t>(variables.size() - 1);
  }

  // A read variable's number, or -1.
  int32_t Read(const CMetaExpr* node) {
    // Only a variable node is numbered, and only a numbered one is marked as read.
    if (node->GetMetaType() != MT_EXPR_LOCAL_VAR) return -1;
    const int32_t number = Number(static_cast<const CMetaExprLocalVar*>(node)->GetLinkedSlot());
    if (number >= 0) read_.push_back(number);
    return number;
  }

  const LoopOperation* Add(LoopEval eval, int32_t a, int32_t b = 0, const LoopOperation* left = nullptr,
                      const LoopOperation* right = nullptr) {
    // operations_ is a forward_list, so the address returned stays valid while later operations
    // link to it.
    return &loop_.operations_.emplace_front(LoopOperation{eval, a, b, left, right});
  }

  // A value of which only the truth counts. "&&" gives false or its right value and
  // "||" true or its right value, which holds the truth of both in either case.
  const LoopOperation* Truth(const CMetaExpr* node) {
    // Anything but "&&" or "||" is built as an ordinary value. The right side is built only when
    // the left succeeded, and a failure on either side yields null.
    if (!node || node->GetMetaType() != MT_EXPR_COMPUTE) return Expression(node);
    const auto* binary = static_cast<const CMetaExprBinary*>(node);
    const int32_t code = binary->GetOperator();
    if (code != OP_AND && code != OP_OR) return Expression(node);
    const LoopOperation* left = binary->GetLeft() ? Truth(binary->GetLeft()) : nullptr;
    const LoopOperation* right = left ? Truth(binary->GetRight()) : nullptr;
    if (!right) return nullptr;
    return Add(code == OP_AND ? And : Or, 0, 0, left, right);
  }

  const LoopOperation* Expression(const CMetaExpr* node) {
    if (!node) return nullptr;
    int32_t constant = 0;
    // Example: "i * 2 + j" becomes Operands<OP_ADD> over VariableConstant<OP_MUL>(i, 2) and
    // Variable(j). The fused forms apply only when the left operand is a variable.
    if (IntLiteral(node, constant)) return Add(Constant, constant);
    const int32_t type = node->GetMetaType();
    if (type == MT_EXPR_LOCAL_VAR) {
      const int32_t number = Read(node);
      return number >= 0 ? Add(Variable, number) : nullptr;
    }
    if (type != MT_EXPR_COMPARE && type != MT_EXPR_COMPUTE) return nullptr;
    const auto* binary = static_cast<const CMetaExprBinary*>(node);
    const CMetaExpr* left = binary->GetLeft();
    const CMetaExpr* right = binary->GetRight();
    const int32_t code = binary->GetOperator();
    Shapes shapes;
    if (!left || !right || !ShapesFor(code, shapes) || !Divides(binary)) return nullptr;
    if (left->GetMetaType() == MT_EXPR_LOCAL_VAR) {
      const int32_t a = Read(left);
      if (a < 0) return nullptr;
      if (IntLiteral(right, constant)) return Add(shapes.variableConstant, a, constant);
      if (right->GetMetaType() == MT_EXPR_LOCAL_VAR) {
        const int32_t b = Read(right);
        return b >= 0 ? Add(shapes.variableVariable, a, b) : nullptr;
      }
    }
    const LoopOperation* leftOperation = Expression(left);
    const LoopOperation* rightOperation = leftOperation ? Expression(right) : nullptr;
    if (!rightOperation) return nullptr;
    return Add(shapes.operands, 0, 0, leftOperation, rightOperation);
  }

  FlatLoop& loop_;
  std::vector<int32_t> read_;
};

// The condition's variable and its constant or other variable are those of the
// condition's own operation, as the builder made it; a counted loop's step adds
// countStep_ to that variable.
template <int32_t kCode, bool kConstant, bool kCounted>
void FlatLoop::RunCompared(const FlatLoop& loop, LoopVariables variables) {
  // The counter and the limit are read through their pointers at every test, so writes the body
  // makes to either are seen.
  _vm_data* counter = variables[loop.condition_->a];
  const int32_t bound = loop.condition_->b;
  const _vm_data* limit = kConstant ? nullptr : variables[bound];
  const uint32_t step = loop.countStep_;
  while (ApplyInt<kCode>(counter->i, kConstant ? bound : limit->i)) {
    RunTimeLimit::Turn();
    if constexpr (kCounted) {
      for (const LoopStatement& store : loop.body_) store.Run(variables);
      *counter = VmInt(static_cast<int32_t>(static_cast<uint32_t>(counter->i) + step));
    } else {
      loop.Pass(variables);
    }
  }
}

void FlatLoop::RunAny(const FlatLoop& loop, LoopVariables variables) {
  // The general runner: any condition, followed by a full Pass with the step.
  while (loop.condition_->Run(variables) != 0) {
    RunTimeLimit::Turn();
    loop.Pass(variables);
  }
}

void FlatLoop::RunPostTest(const FlatLoop& loop, LoopVariables variables) {
  do {
    RunTimeLimit::Turn();
    loop.Pass(variables);
  } while (loop.condition_->Run(variables) != 0);
}

std::unique_ptr<FlatLoop> FlatLoop::Of(const CMetaFor& loop) {
  // The Builder writes into flat. On failure the unique_ptr frees the partial loop and the caller
  // gets null.
  auto flat = std::make_unique<FlatLoop>();
  if (!Builder(*flat).Build(loop)) return nullptr;
  return flat;
}

std::unique_ptr<FlatLoop> FlatLoop::Of(const CMetaWhile& loop) {
  auto flat = std::make_unique<FlatLoop>();
  if (!Builder(*flat).Build(loop)) return nullptr;
  return flat;
}

// variables must have room for every numbered variable, at most kMaxVariables. Binding stops at
// the first slot that is not at its linked place or holds a record of the wrong kind.
bool FlatLoop::Bind(CScriptContext& context, _vm_data** variables) const {
  VariableStack& stack = context.Variables();
  for (size_t i = 0; i < variables_.size(); ++i) {
    const int32_t slot = context.SlotAtLinkedPlace(variables_[i]);
    if (slot < 0) return false;
    const _vm_data& value = stack.ValueAt(slot);
    // A variable only written may hold any record without a reference (null among
    // them): an int store replaces it as Store would, with nothing to release.
    if (read_[i] ? value.type != VT_INT : HoldsReference(value)) return false;
    // Stores a pointer to the slot's record, so the operations read and write the variable in
    // place.
    variables[i] = stack.PlainAt(slot);
  }
  return true;
}
