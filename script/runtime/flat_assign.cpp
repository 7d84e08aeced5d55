// Decoding an assignment into operations, and running them.
#include "script/runtime/flat_assign.h"

#include "script/runtime/int_operators.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/script_context.h"

namespace {

// The int a variable holds, by the place the link pass found for it.
[[gnu::always_inline]] inline bool ReadInt(const CScriptContext& context, const LinkedSlot& place, int32_t& out) {
  // A negative slot means the variable is not at the place the link pass gave it, so the read
  // fails and the caller goes no further.
  const int32_t slot = context.SlotAtLinkedPlace(place);
  if (slot < 0) return false;
  const _vm_data& value = context.Variables().ValueAt(slot);
  // `out` is written whatever the type, but callers use it only when the result is true.
  out = value.i;
  return value.type == VT_INT;
}

// The operator applied, or false for a division the general rules decide.
template <int32_t kCode>
[[gnu::always_inline]] inline bool Apply(int32_t a, int32_t b, int32_t& out) {
  // Division and modulo by 0 or by -1 are handed back to the general operator rules instead of
  // being computed here.
  if constexpr (kCode == OP_DIV || kCode == OP_MOD) {
    if (b == 0 || b == -1) return false;
  }
  out = ApplyInt<kCode>(a, b);
  return true;
}

bool Constant(const AssignOperation& value, const CScriptContext&, int32_t& out) {
  out = value.constant;
  return true;
}
// A variable operand succeeds only while its slot holds an int.
bool Variable(const AssignOperation& value, const CScriptContext& context, int32_t& out) {
  return ReadInt(context, value.a, out);
}
template <int32_t kCode>
bool VariableConstant(const AssignOperation& value, const CScriptContext& context, int32_t& out) {
  int32_t left;
  // The variable is read first, and only an int read goes on to the operator with the built-in
  // constant.
  return ReadInt(context, value.a, left) && Apply<kCode>(left, value.constant, out);
}
template <int32_t kCode>
bool VariableVariable(const AssignOperation& value, const CScriptContext& context, int32_t& out) {
  int32_t left;
  int32_t right;
  // The left variable is read before the right. Any failed read or declined division ends the
  // evaluation before anything is written.
  return ReadInt(context, value.a, left) && ReadInt(context, value.b, right) && Apply<kCode>(left, right, out);
}
template <int32_t kCode>
bool Operands(const AssignOperation& value, const CScriptContext& context, int32_t& out) {
  int32_t left;
  int32_t right;
  // Children built by Builder::Expression run left first, then right, and recurse as deep as the
  // tree the builder decoded.
  return value.left->Run(context, left) && value.right->Run(context, right) && Apply<kCode>(left, right, out);
}

bool Placed(const CMetaExpr* node, LinkedSlot& place) {
  // Only a local-variable node whose linked depth is non-negative counts as placed. A negative
  // depth means the link pass found no place.
  if (!node || node->GetMetaType() != MT_EXPR_LOCAL_VAR) return false;
  place = static_cast<const CMetaExprLocalVar*>(node)->GetLinkedSlot();
  return place.depth >= 0;
}

bool IntLiteral(const CMetaExpr* node, int32_t& value) {
  // `value` is written for any literal, but only an int literal makes this return true.
  if (!node || node->GetMetaType() != MT_EXPR_LITERAL) return false;
  const _vm_data& constant = static_cast<const CMetaExprLiteral*>(node)->GetValue();
  value = constant.i;
  return constant.type == VT_INT;
}

// An int constant, a variable of the function's own frames, or an operator of
// int_operators.h on such operands: what the builder decodes.
bool IntShaped(const CMetaExpr* node) {
  int32_t constant;
  LinkedSlot place;
  if (IntLiteral(node, constant) || Placed(node, place)) return true;
  // A null node is tested with type 0 here, after both leaf checks have already refused it.
  const int32_t type = node ? node->GetMetaType() : 0;
  if (type != MT_EXPR_COMPUTE && type != MT_EXPR_COMPARE) return false;
  const auto* binary = static_cast<const CMetaExprBinary*>(node);
  // The empty lambda makes WithIntOperator serve only as a check that the operator is one it
  // knows. A null right operand is refused by the recursive call's own null checks.
  return WithIntOperator(binary->GetOperator(), []<int32_t>() {}) && binary->GetLeft() &&
         IntShaped(binary->GetLeft()) && IntShaped(binary->GetRight());
}

bool SamePlace(const LinkedSlot& a, const LinkedSlot& b) {
  // Two places match only when depth, position and name all agree.
  return a.depth == b.depth && a.position == b.position && a.name == b.name;
}

}  // namespace

// The store: the target found only after the value, as the tree finds it, and with no
// place for it the statement is the tree's (which searches by name).
bool FlatAssign::StoreConstant(const FlatAssign& assign, CScriptContext& context) {
  // The slot is looked up again on every run, because a store by name can move the variable
  // between runs.
  const int32_t slot = context.SlotAtLinkedPlace(assign.target_);
  if (slot < 0) return false;
  context.Variables().Store(slot, assign.constant_);
  return true;
}

bool FlatAssign::StoreInt(const FlatAssign& assign, CScriptContext& context) {
  int32_t value;
  // The value is worked out before the target is looked up. A failure here has stored nothing, so
  // the tree can run the statement again from its start.
  if (!assign.value_->Run(context, value)) return false;
  const int32_t slot = context.SlotAtLinkedPlace(assign.target_);
  if (slot < 0) return false;
  context.Variables().Store(slot, VmInt(value));
  return true;
}

template <int32_t kCode>
bool FlatAssign::UpdateByConstant(const FlatAssign& assign, CScriptContext& context) {
  // For an update, `constant_` holds the int that Update stored with VmInt.
  const int32_t slot = context.SlotAtLinkedPlace(assign.target_);
  if (slot < 0) return false;
  VariableStack& variables = context.Variables();
  const _vm_data& current = variables.ValueAt(slot);
  int32_t value;
  // If the current value is not an int, or the division is declined, the result is false and the
  // variable is left as it was.
  if (current.type != VT_INT || !Apply<kCode>(current.i, assign.constant_.i, value)) return false;
  // An int record holds no reference, so the new int replaces it as Store would.
  *variables.PlainAt(slot) = VmInt(value);
  return true;
}

template <int32_t kCode>
bool FlatAssign::UpdateBy(const FlatAssign& assign, CScriptContext& context) {
  int32_t right;
  // The right operand runs before the target is read, the same order StoreInt uses.
  if (!assign.value_->Run(context, right)) return false;
  const int32_t slot = context.SlotAtLinkedPlace(assign.target_);
  if (slot < 0) return false;
  VariableStack& variables = context.Variables();
  const _vm_data& current = variables.ValueAt(slot);
  int32_t value;
  if (current.type != VT_INT || !Apply<kCode>(current.i, right, value)) return false;
  *variables.PlainAt(slot) = VmInt(value);
  return true;
}

class FlatAssign::Builder {
 public:
  explicit Builder(FlatAssign& assign) : assign_(assign) {}

  bool Build(const CMetaExprAssignLocal& source) {
    // The literal shape is tried first, then "x = x op y", and only then a general int expression.
    assign_.target_ = source.GetLinkedSlot();
    const CMetaExpr* value = source.GetValue();
    if (assign_.target_.depth < 0 || !value) return false;
    if (value->GetMetaType() == MT_EXPR_LITERAL) {
      // null, this and super, and text, are the node's to give.
      const _vm_data& constant = static_cast<const CMetaExprLiteral*>(value)->GetValue();
      if (constant.type == VT_OBJECT || constant.type == VT_STRING) return false;
      assign_.constant_ = constant;
      assign_.run_ = StoreConstant;
      return true;
    }
    // An update reads the target from its own slot. For example, "x = x + 1" becomes
    // UpdateByConstant<OP_ADD> with `constant_` set to 1.
    if (Update(value)) return true;
    assign_.value_ = Expression(value);
    assign_.run_ = StoreInt;
    // A value that cannot be decoded leaves `value_` null, and Of then returns null.
    return assign_.value_ != nullptr;
  }

 private:
  // "x = x op y" for the assignment's own x.
  bool Update(const CMetaExpr* value) {
    const int32_t type = value->GetMetaType();
    if (type != MT_EXPR_COMPUTE && type != MT_EXPR_COMPARE) return false;
    const auto* binary = static_cast<const CMetaExprBinary*>(value);
    LinkedSlot left;
    // The left operand must be the assignment's own target, and the right operand must be present.
    if (!Placed(binary->GetLeft(), left) || !SamePlace(left, assign_.target_) || !binary->GetRight()) return false;
    int32_t constant = 0;
    // When the right operand is not an int literal, `constant` stays 0. The VmInt(0) stored below
    // is then never read by UpdateBy.
    const bool byConstant = IntLiteral(binary->GetRight(), constant);
    const AssignOperation* right = byConstant ? nullptr : Expression(binary->GetRight());
    if (!byConstant && !right) return false;
    Runner runner = nullptr;
    // WithIntOperator calls the lambda with a known operator's code as the template argument. For
    // an unknown operator, `runner` stays null and Update gives up.
    WithIntOperator(binary->GetOperator(), [&]<int32_t kCode>() {
      runner = byConstant ? UpdateByConstant<kCode> : UpdateBy<kCode>;
    });
    if (!runner) return false;
    assign_.run_ = runner;
    assign_.constant_ = VmInt(constant);
    assign_.value_ = right;
    return true;
  }

  const AssignOperation* Add(const AssignOperation& value) {
    // emplace_front on the forward_list never moves existing elements, so the `left` and `right`
    // pointers held by earlier operations stay valid as more are added.
    return &assign_.operations_.emplace_front(value);
  }

  const AssignOperation* Expression(const CMetaExpr* node) {
    AssignOperation value;
    // For example, "y = a * 2" becomes one VariableConstant<OP_MUL> operation, with `a` holding
    // a's place and `constant` set to 2.
    if (IntLiteral(node, value.constant)) {
      value.eval = Constant;
      return Add(value);
    }
    if (Placed(node, value.a)) {
      value.eval = Variable;
      return Add(value);
    }
    const int32_t type = node ? node->GetMetaType() : 0;
    if (type != MT_EXPR_COMPUTE && type != MT_EXPR_COMPARE) return nullptr;
    const auto* binary = static_cast<const CMetaExprBinary*>(node);
    const CMetaExpr* left = binary->GetLeft();
    const CMetaExpr* right = binary->GetRight();
    if (!left || !right) return nullptr;
    const bool leftPlaced = Placed(left, value.a);
    // A right operand that is a constant is preferred, then one that is a variable. Anything else
    // recurses into both sides.
    const bool byConstant = leftPlaced && IntLiteral(right, value.constant);
    const bool byVariable = leftPlaced && !byConstant && Placed(right, value.b);
    if (!byConstant && !byVariable) {
      value.left = Expression(left);
      // The right side is built only when the left one succeeded.
      value.right = value.left ? Expression(right) : nullptr;
      if (!value.right) return nullptr;
    }
    const bool known = WithIntOperator(binary->GetOperator(), [&]<int32_t kCode>() {
      value.eval = byConstant ? VariableConstant<kCode> : byVariable ? VariableVariable<kCode> : Operands<kCode>;
    });
    // An unknown operator makes the whole value undecodable.
    return known ? Add(value) : nullptr;
  }

  FlatAssign& assign_;
};

std::unique_ptr<FlatAssign> FlatAssign::Of(const CMetaExprAssignLocal& assign) {
  // Most assignments are of other shapes: they cost no allocation here.
  const CMetaExpr* value = assign.GetValue();
  // Screening the shape here means most assignments are refused before the make_unique below.
  if (assign.GetLinkedSlot().depth < 0 || !value) return nullptr;
  // A literal is let through here, and Build then refuses object and string literals.
  if (value->GetMetaType() != MT_EXPR_LITERAL && !IntShaped(value)) return nullptr;
  auto flat = std::make_unique<FlatAssign>();
  // If Build fails, the partly built object is freed when `flat` goes out of scope.
  if (!Builder(*flat).Build(assign)) return nullptr;
  return flat;
}
