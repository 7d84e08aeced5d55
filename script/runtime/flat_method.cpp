// The pre-decoded form of a method's body and its steps.
#include "script/runtime/flat_method.h"

#include "script/runtime/int_operators.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

namespace {

// Flows are read only from the context. Any pending flow ends the body with kRaised; otherwise Run
// goes on to the next step.
inline LinkedExit Checked(CScriptContext& context) {
  return context.PendingFlow() ? LinkedExit::kRaised : LinkedExit::kNext;
}

// The return as written, when the member's place does not hold it or a flow is pending.
[[gnu::noinline]] LinkedExit ReturnAsWritten(const CMetaObject* node, CScriptContext& context, NodeValue& result) {
  // Runs the return through the general linked runner, which evaluates the member read again from
  // the start.
  return RunLinkedStatement(node, context, result);
}

inline const CMetaExprSetProp* StoreOf(const CMetaObject* node) { return static_cast<const CMetaExprSetProp*>(node); }

// "m = m op y; return m;": the member just updated is the value returned.
bool ReturnsUpdated(const CMetaFrame::TypedStatement& update, const CMetaFrame::TypedStatement& next,
                    const CMetaModule& module) {
  // Only a member store directly followed by a return can fuse. For statements [set, return], step
  // 0 gets returnsIt true.
  if (update.type != MT_EXPR_SET_PROP || next.type != MT_RETURN) return false;
  const CMetaExprSetProp* store = StoreOf(update.node);
  const CMetaExprGetProp* member = static_cast<const CMetaReturn*>(next.node)->GetLinkedMember();
  // Both must be linked for this module, and the store must write the same member the return
  // reads; otherwise each step decodes on its own.
  return store->UpdatesSelf() && store->LinkedModule() == &module && member && member->LinkedModule() == &module &&
         store->UpdatesWhatReads(*member);
}

}  // namespace

FlatMethodBody::FlatMethodBody(const CMetaFrame& body, const CMetaModule& module) {
  const std::vector<CMetaFrame::TypedStatement>& statements = body.GetTypedStatements();
  for (size_t i = 0; i < statements.size(); ++i) {
    // The last statement has no successor, so it never fuses. The return after a fused update is
    // still decoded as its own step, since UpdateReturn falls back to it.
    const bool returnsIt = i + 1 < statements.size() && ReturnsUpdated(statements[i], statements[i + 1], module);
    steps_.push_back(Decode(statements[i], module, returnsIt));
  }
}

FlatMethodBody::Step FlatMethodBody::Decode(const CMetaFrame::TypedStatement& typed, const CMetaModule& module,
                                            bool returnsIt) {
  Step step;
  step.run = Statement;
  step.node = typed.node;
  if (typed.type == MT_RETURN) {
    const CMetaExprGetProp* member = static_cast<const CMetaReturn*>(typed.node)->GetLinkedMember();
    // Only a return of a member linked to this module reads the member directly; every other
    // return runs as a plain statement.
    if (member && member->LinkedModule() == &module) step.run = ReturnMember;
    return step;
  }
  // Statements that are neither returns nor member stores keep the generic Statement operation.
  if (typed.type != MT_EXPR_SET_PROP) return step;
  const CMetaExprSetProp* store = StoreOf(typed.node);
  // A store not of the form "m = m op y", or one linked for another module, runs whole through
  // RunInMethod.
  if (!store->UpdatesSelf() || store->LinkedModule() != &module) {
    step.run = Store;
    return step;
  }
  // The generic update stays chosen unless both the operand and the operator fit the int path
  // below.
  step.run = returnsIt ? UpdateReturn : Update;
  // An int operand under + - or *: worked out here without asking the node.
  const MemberSlot& place = store->GetMemberSlot();
  step.owner = place.owner;
  step.depth = place.depth;
  step.index = place.index;
  step.name = store->LinkedNumber();
  bool variable;
  if (const CMetaExprLocalVar* operand = store->UpdateVariable()) {
    // A negative depth means the variable is looked up by name, so no place can be kept and the
    // generic update stays.
    if (operand->GetLinkedSlot().depth < 0) return step;
    step.operand = operand->GetLinkedSlot();
    variable = true;
  } else {
    const _vm_data* constant = store->UpdateConstant();
    // Only int constants are kept. "m = m + 1" keeps 1, while a non-int constant keeps Update.
    if (!constant || constant->type != VT_INT) return step;
    step.constant = *constant;
    variable = false;
  }
  // The operand kind and the fusion with the return are fixed per instance, so UpdateInt never
  // tests them while running.
  const auto choose = [&]<int32_t kCode>() {
    if (variable) {
      step.run = returnsIt ? UpdateInt<kCode, true, true> : UpdateInt<kCode, true, false>;
    } else {
      step.run = returnsIt ? UpdateInt<kCode, false, true> : UpdateInt<kCode, false, false>;
    }
  };
  switch (store->UpdateOperator()) {
    case OP_ADD: choose.operator()<OP_ADD>(); break;
    case OP_SUB: choose.operator()<OP_SUB>(); break;
    case OP_MUL: choose.operator()<OP_MUL>(); break;
    // Any other operator keeps the generic update.
    default: break;
  }
  return step;
}

LinkedExit FlatMethodBody::Statement(const Step& step, CScriptContext& context, NodeValue& result, const _UserObject&) {
  return RunLinkedStatement(step.node, context, result);
}

LinkedExit FlatMethodBody::Store(const Step& step, CScriptContext& context, NodeValue&, const _UserObject& self) {
  StoreOf(step.node)->RunInMethod(self, context);
  return Checked(context);
}

LinkedExit FlatMethodBody::Update(const Step& step, CScriptContext& context, NodeValue&, const _UserObject& self) {
  const CMetaExprSetProp* store = StoreOf(step.node);
  bool atPlace;
  // A null result from UpdateSelf means it did not update the member; the store then runs as
  // written.
  if (!store->UpdateSelf(self, context, atPlace)) [[unlikely]] store->RunInMethod(self, context);
  return Checked(context);
}

LinkedExit FlatMethodBody::UpdateReturn(const Step& step, CScriptContext& context, NodeValue& result,
                                        const _UserObject& self) {
  // Nothing runs between the update and the return: the member is still where it was.
  const CMetaExprSetProp* store = StoreOf(step.node);
  bool atPlace;
  const VmDataImpl* member = store->UpdateSelf(self, context, atPlace);
  if (!member) [[unlikely]] store->RunInMethod(self, context);
  const LinkedExit exit = Checked(context);
  // The return step that follows runs as written.
  if (exit != LinkedExit::kNext || !member || !atPlace) [[unlikely]] return exit;
  // Values holding a reference are assigned through NodeValue. Plain values are copied only as
  // their _vm_data part.
  if (HoldsReference(*member) || HoldsReference(result)) [[unlikely]] {
    result = *member;
  } else {
    static_cast<_vm_data&>(result) = *member;
  }
  // kReturn makes Run stop, so the following return step never runs.
  return LinkedExit::kReturn;
}

LinkedExit FlatMethodBody::ReturnMember(const Step& step, CScriptContext& context, NodeValue& result,
                                        const _UserObject& self) {
  const CMetaExprGetProp* member = static_cast<const CMetaReturn*>(step.node)->GetLinkedMember();
  // If ReadSelf fails, or a flow is pending, the return is evaluated in full.
  if (member->ReadSelf(self, result) && !context.PendingFlow()) [[likely]] return LinkedExit::kReturn;
  return ReturnAsWritten(step.node, context, result);
}

// An int member at its place under an int operand: reading the operand runs nothing,
// so no flow can be left pending, and ints need no count. Anything else runs as Update
// and UpdateReturn do, from the start.
template <int32_t kCode, bool kVariable, bool kReturn>
LinkedExit FlatMethodBody::UpdateInt(const Step& step, CScriptContext& context, NodeValue& result,
                                     const _UserObject& self) {
  // The member may be null when self does not hold it at the linked place.
  VmDataImpl* member = self.MemberOfClass(step.owner, step.depth, step.index, step.name);
  const _vm_data* right = &step.constant;
  if constexpr (kVariable) {
    const int32_t slot = context.SlotAtLinkedPlace(step.operand);
    // A slot below zero leaves right null, which sends the step down the generic path.
    right = slot >= 0 ? &context.Variables().ValueAt(slot) : nullptr;
  }
  if (member && right && member->type == VT_INT && right->type == VT_INT) [[likely]] {
    // With member 5, constant 3 and OP_MUL, the member becomes 15 and stays an int.
    static_cast<_vm_data&>(*member) = VmInt(ApplyInt<kCode>(member->i, right->i));
    if constexpr (!kReturn) {
      return LinkedExit::kNext;
    } else {
      if (HoldsReference(result)) [[unlikely]] {
        result = *member;
      } else {
        static_cast<_vm_data&>(result) = *member;
      }
      return LinkedExit::kReturn;
    }
  }
  // When the member or operand is missing or not an int, the generic form repeats the whole update
  // from the start.
  if constexpr (kReturn) {
    return UpdateReturn(step, context, result, self);
  } else {
    return Update(step, context, result, self);
  }
}
