// The link pass: a walk over every node of a module.
#include "script/runtime/link_pass.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "script/runtime/meta_branch.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_call.h"
#include "script/runtime/meta_expr_operator.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_guard.h"
#include "script/runtime/meta_jump.h"
#include "script/runtime/meta_loop.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/meta_var.h"

namespace {

class Linker {
 public:
  explicit Linker(CMetaModule& module) : module_(module) {}

  void Module() {
    // The main block is the outermost frame of a run, pushed whether it declares or not.
    Block(module_.GetMainFrame(), true);
    for (const auto& entry : module_.Classes()) Class(*entry.second);
    for (const auto& entry : module_.Functions()) Function(*entry.second);
    // Known only once every store of the module has been seen.
    const CMetaExprObjectCall::MethodOwners owners = MethodOwners();
    for (const Receiver& receiver : receivers_) {
      const bool stored = receiver.storedByArguments || storedByName_.count(receiver.name) != 0;
      Writable(receiver.call)->LinkReceiver(!stored);
      Writable(receiver.call)->GuessClass(owners);
    }
  }

 private:
  // A call on the object a variable holds, which may be called without a reference
  // when nothing can store into the variable while the call runs: no store by name
  // anywhere (a callee's, an initialiser's, a "delete" method's), and no store at all
  // among the call's own arguments, which run after the target is read.
  struct Receiver {
    const CMetaExprObjectCall* call;
    int32_t name;
    bool storedByArguments = false;
  };

  // The names one frame of the running function holds at a point of its code, in the
  // order of its slots.
  using Scope = std::vector<int32_t>;

  // Gathered once, so that guessing the class of each call stays linear in the page.
  CMetaExprObjectCall::MethodOwners MethodOwners() const {
    CMetaExprObjectCall::MethodOwners owners;
    for (const auto& entry : module_.Classes()) {
      const CMetaClass* metaClass = entry.second.get();
      metaClass->ForEachLinkedMethod(&module_, [&](const MethodTable::Entry& method) {
        auto& owner = owners[method.name];
        ++owner.classes;
        owner.metaClass = metaClass;
        owner.entry = &method;
      });
    }
    return owners;
  }

  // Member initialisers run in the frame of whoever called "new" and parameter defaults
  // in the caller's partly filled frame: everything they read is searched by name.
  void Class(const CMetaClass& metaClass) {
    Writable(&metaClass)->Link(module_);
    for (const auto& entry : metaClass.PublicVars()) Node(entry.second.get());
    for (const auto& entry : metaClass.PrivateVars()) Node(entry.second.get());
    // A method's `this` is mostly of its own class; a run checks that it is.
    class_ = &metaClass;
    for (const auto& entry : metaClass.PublicMethods()) Function(*entry.second);
    for (const auto& entry : metaClass.PrivateMethods()) Function(*entry.second);
    class_ = nullptr;
  }

  // Where this.member lives when the instance is of the class being linked.
  MemberSlot SlotOf(const CMetaExpr* object, int32_t name) const {
    MemberSlot slot;
    if (!class_ || !IsThisLiteral(object)) return slot;
    if (const MemberTable::Entry* entry = class_->LinkedMemberOf(module_.NameId(name), &module_)) {
      slot.owner = class_;
      slot.depth = entry->depth;
      slot.index = entry->value;
    }
    return slot;
  }

  void Function(const CMetaFunction& function) {
    Writable(&function)->LinkParameters(module_);
    for (const CMetaVar* parameter : function.GetParameters()) Node(parameter);
    // The call's own frame holds the parameters, the absent ones left out.
    scopes_.emplace_back();
    for (const CMetaVar* parameter : function.GetParameters()) {
      if (parameter) Declare(parameter->GetName());
    }
    Block(function.GetBody(), false);
    scopes_.clear();
    // Methods have a form of their own: their bodies mostly reach members.
    Writable(&function)->LinkFlat(module_, class_ != nullptr);
  }

  void Declare(int32_t name) {
    Scope& scope = scopes_.back();
    const int32_t number = module_.NameId(name);
    if (std::find(scope.begin(), scope.end(), number) == scope.end()) scope.push_back(number);
  }

  LinkedSlot Resolve(int32_t name) const {
    LinkedSlot linked;
    linked.depth = LinkedSlot::kByName;
    linked.name = module_.NameId(name);
    for (size_t i = scopes_.size(); i-- > 0;) {
      const Scope& scope = scopes_[i];
      auto found = std::find(scope.begin(), scope.end(), linked.name);
      if (found == scope.end()) continue;
      linked.depth = static_cast<int32_t>(scopes_.size() - 1 - i);
      linked.position = static_cast<int32_t>(found - scope.begin());
      return linked;
    }
    return linked;
  }

  LinkedName NameOf(int32_t index) const {
    LinkedName linked;
    linked.module = &module_;
    linked.number = module_.NameId(index);
    linked.text = module_.TextAt(index);
    return linked;
  }

  // A block runs in a frame of its own when it declares (RunBlock), and each "var"
  // makes its variable before the initialiser runs.
  void Block(const CMetaFrame* block, bool alwaysFrame) {
    if (!block) return;
    Writable(block)->LinkStatements();
    const bool frame = alwaysFrame || block->Declares();
    if (frame) scopes_.emplace_back();
    for (const CMetaObject* statement : block->GetStatements()) {
      if (statement && statement->GetMetaType() == MT_VAR) {
        const auto* declaration = static_cast<const CMetaVar*>(statement);
        Declare(declaration->GetName());
        Node(declaration->GetInitializer());
        continue;
      }
      if (statement && statement->GetMetaType() == MT_EXPR_OBJECT_CALL) {
        Writable(static_cast<const CMetaExprObjectCall*>(statement))->LinkAsStatement();
      }
      Node(statement);
    }
    if (frame) scopes_.pop_back();
  }

  template <class List>
  void Nodes(const List& list) {
    for (const auto* node : list) Node(node);
  }

  // The module owns every node and nothing runs it yet, so the pass may fill them in.
  template <class T>
  static T* Writable(const T* node) {
    return const_cast<T*>(node);
  }

  void Node(const CMetaObject* node) {
    if (!node) return;
    switch (node->GetMetaType()) {
      case MT_FRAME: return Block(static_cast<const CMetaFrame*>(node), false);
      case MT_VAR: return Node(static_cast<const CMetaVar*>(node)->GetInitializer());
      case MT_IF: {
        const auto* statement = static_cast<const CMetaIf*>(node);
        Writable(statement)->LinkReturns();
        Node(statement->GetCondition());
        Block(statement->GetThenBlock(), false);
        return Node(statement->GetElse());
      }
      case MT_ELSE: return Block(static_cast<const CMetaElse*>(node)->GetBlock(), false);
      case MT_FOR: {
        const auto* loop = static_cast<const CMetaFor*>(node);
        Node(loop->GetInitializer());
        Node(loop->GetCondition());
        Node(loop->GetStep());
        Writable(loop)->LinkFused();
        Block(loop->GetBody(), false);
        return Writable(loop)->LinkFlat();
      }
      case MT_WHILE: {
        const auto* loop = static_cast<const CMetaWhile*>(node);
        Node(loop->GetCondition());
        Block(loop->GetBody(), false);
        return Writable(loop)->LinkFlat();
      }
      case MT_EACH: {
        const auto* loop = static_cast<const CMetaEach*>(node);
        Node(loop->GetCollection());
        // Each element is bound in a frame of its own, the body's frame inside it.
        scopes_.emplace_back();
        Declare(loop->GetName());
        Block(loop->GetBody(), false);
        scopes_.pop_back();
        return;
      }
      case MT_TRY: {
        const auto* statement = static_cast<const CMetaTry*>(node);
        Block(statement->GetBlock(), false);
        return Block(statement->GetCatchBlock(), false);
      }
      case MT_SELECT: {
        const auto* statement = static_cast<const CMetaSelect*>(node);
        Node(statement->GetSubject());
        Nodes(statement->GetCases());
        return Node(statement->GetElse());
      }
      case MT_CASE: {
        const auto* entry = static_cast<const CMetaCase*>(node);
        Node(entry->GetValue());
        return Block(entry->GetBlock(), false);
      }
      case MT_THROW: return Node(static_cast<const CMetaThrow*>(node)->GetValue());
      case MT_RETURN: {
        const auto* statement = static_cast<const CMetaReturn*>(node);
        const CMetaExpr* value = statement->GetValue();
        Node(value);
        const bool member = value && value->GetMetaType() == MT_EXPR_GET_PROP &&
                            static_cast<const CMetaExprGetProp*>(value)->HasLinkedPlace();
        return Writable(statement)->LinkMember(member ? static_cast<const CMetaExprGetProp*>(value) : nullptr);
      }
      case MT_USING: {
        const auto* statement = static_cast<const CMetaUsing*>(node);
        Node(statement->GetExpression());
        return Block(statement->GetBlock(), false);
      }
      case MT_EXPR_OBJECT_CALL: {
        const auto* call = static_cast<const CMetaExprObjectCall*>(node);
        Writable(call)->LinkName(NameOf(call->GetName()));
        Writable(call)->LinkReceiver(false);
        Writable(call)->LinkArguments();
        const CMetaExpr* target = call->GetTarget();
        Node(target);
        if (!target || target->GetReach() != CMetaExpr::Reach::kVariable) return Nodes(call->GetArguments());
        const int32_t name = module_.NameId(static_cast<const CMetaExprLocalVar*>(target)->GetName());
        const size_t at = receivers_.size();
        receivers_.push_back(Receiver{call, name});
        openReceivers_.push_back(at);
        Nodes(call->GetArguments());
        openReceivers_.pop_back();
        return;
      }
      case MT_EXPR_MODULE_CALL: {
        const auto* call = static_cast<const CMetaExprModuleCall*>(node);
        const CMetaFunction* function = module_.FindFunctionByName(module_.NameId(call->GetName()));
        if (!function) function = module_.FindFunction(module_.TextAt(call->GetName()));
        // The call reads how the function's parameters link, which may not be linked yet.
        if (function) Writable(function)->LinkParameters(module_);
        Writable(call)->LinkTo(&module_, function);
        return Nodes(call->GetArguments());
      }
      case MT_EXPR_CALL: return Nodes(static_cast<const CMetaExprCall*>(node)->GetArguments());
      case MT_EXPR_COMPARE:
      case MT_EXPR_COMPUTE: {
        const auto* binary = static_cast<const CMetaExprBinary*>(node);
        Node(binary->GetLeft());
        Node(binary->GetRight());
        return Writable(binary)->LinkOperands();
      }
      case MT_EXPR_ASSIGN_LOCAL: {
        const auto* assign = static_cast<const CMetaExprAssignLocal*>(node);
        // The value runs first; its frames are gone again by the store.
        Node(assign->GetValue());
        const LinkedSlot linked = Resolve(assign->GetName());
        Writable(assign)->LinkSlot(linked);
        Writable(assign)->LinkFlat();
        if (linked.depth < 0) storedByName_.insert(linked.name);
        for (const size_t open : openReceivers_) {
          if (receivers_[open].name == linked.name) receivers_[open].storedByArguments = true;
        }
        if (const CMetaExpr* value = assign->GetValue(); value && value->GetReach() == CMetaExpr::Reach::kCompute) {
          Writable(static_cast<const CMetaExprBinary*>(value))->LinkUpdate(assign->GetLinkedSlot());
        }
        return;
      }
      case MT_EXPR_LOCAL_VAR: {
        const auto* variable = static_cast<const CMetaExprLocalVar*>(node);
        Writable(variable)->LinkSlot(Resolve(variable->GetName()));
        return;
      }
      case MT_EXPR_SET_PROP: {
        const auto* access = static_cast<const CMetaExprSetProp*>(node);
        Writable(access)->LinkName(NameOf(access->GetName()));
        Writable(access)->LinkSlot(SlotOf(access->GetObject(), access->GetName()));
        Node(access->GetObject());
        Node(access->GetValue());
        // Reads what linking the value found (its constant operand).
        return Writable(access)->LinkUpdate();
      }
      case MT_EXPR_GET_PROP: {
        const auto* access = static_cast<const CMetaExprGetProp*>(node);
        Writable(access)->LinkName(NameOf(access->GetName()));
        Writable(access)->LinkSlot(SlotOf(access->GetObject(), access->GetName()));
        return Node(access->GetObject());
      }
      case MT_EXPR_ARRAY_SET: {
        const auto* access = static_cast<const CMetaExprArraySet*>(node);
        Node(access->GetCollection());
        Node(access->GetIndex());
        return Node(access->GetValue());
      }
      case MT_EXPR_ARRAY_GET: {
        const auto* access = static_cast<const CMetaExprArrayGet*>(node);
        Node(access->GetCollection());
        return Node(access->GetIndex());
      }
      case MT_EXPR_QUESTION: {
        const auto* question = static_cast<const CMetaExprQuestion*>(node);
        Node(question->GetCondition());
        Node(question->GetWhenTrue());
        return Node(question->GetWhenFalse());
      }
      case MT_EXPR_CAST: return Node(static_cast<const CMetaExprCast*>(node)->GetValue());
      case MT_EXPR_STRING: {
        const auto* text = static_cast<const CMetaExprString*>(node);
        Writable(text)->LinkText(&module_, module_.GetString(text->GetName()).get());
        return;
      }
      default: return;  // leaves: constants, variables, break, continue, halt
    }
  }

  CMetaModule& module_;
  // The frames of the function being linked, innermost last; empty outside a function
  // or the main block.
  std::vector<Scope> scopes_;
  const CMetaClass* class_ = nullptr;  // the class whose members and methods are being linked
  std::vector<Receiver> receivers_;
  std::vector<size_t> openReceivers_;  // the receivers whose arguments are being walked
  std::unordered_set<int32_t> storedByName_;
};

}  // namespace

void LinkModule(CMetaModule& module) { Linker(module).Module(); }
