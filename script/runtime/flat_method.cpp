// The pre-decoded form of a method's body and its steps.
#include "script/runtime/flat_method.h"

#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/script_context.h"

namespace {

inline LinkedExit Checked(CScriptContext& context) {
  return context.PendingFlow() ? LinkedExit::kRaised : LinkedExit::kNext;
}

// The return as written, when the member's place does not hold it or a flow is pending.
[[gnu::noinline]] LinkedExit ReturnAsWritten(const CMetaObject* node, CScriptContext& context, NodeValue& result) {
  return RunLinkedStatement(node, context, result);
}

}  // namespace

FlatMethodBody::FlatMethodBody(const CMetaFrame& body, const CMetaModule& module) {
  for (const CMetaFrame::TypedStatement& typed : body.GetTypedStatements()) {
    Step step{Kind::kStatement, typed.node};
    if (typed.type == MT_EXPR_SET_PROP) {
      const auto* store = static_cast<const CMetaExprSetProp*>(typed.node);
      step.kind = store->UpdatesSelf() && store->LinkedModule() == &module ? Kind::kUpdate : Kind::kStore;
    } else if (typed.type == MT_RETURN) {
      const CMetaExprGetProp* member = static_cast<const CMetaReturn*>(typed.node)->GetLinkedMember();
      if (member && member->LinkedModule() == &module) step.kind = Kind::kReturnMember;
    }
    // "m = m op y; return m;": the member just updated is the value returned.
    if (step.kind == Kind::kReturnMember && !steps_.empty() && steps_.back().kind == Kind::kUpdate &&
        static_cast<const CMetaExprSetProp*>(steps_.back().node)
            ->UpdatesWhatReads(*static_cast<const CMetaReturn*>(typed.node)->GetLinkedMember())) {
      steps_.back().kind = Kind::kUpdateReturn;
    }
    steps_.push_back(step);
  }
}

LinkedExit FlatMethodBody::Run(CScriptContext& context, NodeValue& result, const _UserObject& self) const {
  for (const Step& step : steps_) {
    LinkedExit exit;
    switch (step.kind) {
      case Kind::kUpdate: {
        const auto* store = static_cast<const CMetaExprSetProp*>(step.node);
        bool atPlace;
        if (!store->UpdateSelf(self, context, atPlace)) [[unlikely]] store->RunInMethod(self, context);
        exit = Checked(context);
        break;
      }
      case Kind::kUpdateReturn: {
        // Nothing runs between the update and the return: the member is still where it was.
        const auto* store = static_cast<const CMetaExprSetProp*>(step.node);
        bool atPlace;
        const VmDataImpl* member = store->UpdateSelf(self, context, atPlace);
        if (!member) [[unlikely]] store->RunInMethod(self, context);
        exit = Checked(context);
        if (exit != LinkedExit::kNext || !member || !atPlace) [[unlikely]] break;
        if (HoldsReference(*member) || HoldsReference(result)) [[unlikely]] {
          result = *member;
        } else {
          static_cast<_vm_data&>(result) = *member;
        }
        return LinkedExit::kReturn;
      }
      case Kind::kReturnMember: {
        const CMetaExprGetProp* member = static_cast<const CMetaReturn*>(step.node)->GetLinkedMember();
        if (member->ReadSelf(self, result) && !context.PendingFlow()) [[likely]] return LinkedExit::kReturn;
        return ReturnAsWritten(step.node, context, result);
      }
      case Kind::kStore:
        static_cast<const CMetaExprSetProp*>(step.node)->RunInMethod(self, context);
        exit = Checked(context);
        break;
      default: exit = RunLinkedStatement(step.node, context, result); break;
    }
    if (exit != LinkedExit::kNext) return exit;
  }
  return LinkedExit::kNext;
}
