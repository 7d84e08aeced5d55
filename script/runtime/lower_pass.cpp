// The lowering: one walk over a complete module that makes the operations of each
// function, method and the main block, with the places of the variables each
// function declares before it reads them.
#include <algorithm>
#include <cstring>
#include <climits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/runtime/lowered_code.h"
#include "script/runtime/lowered_ops.h"
#include "script/runtime/int_cases.h"
#include "script/runtime/text_cases.h"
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

class Lowering {
 public:
  explicit Lowering(LoweredCode& code) : code_(code), module_(code.module_) {}

  void Module() {
    // Every function's parameters first, so that each call is lowered knowing its callee's.
    ForEachFunction([this](const CMetaFunction& function, const CMetaClass*) { Parameters(function); });
    // The main block is the outermost frame of a run, pushed whether it declares or not.
    code_.main_ = Block(module_.GetMainFrame(), true);
    Initializers();
    ForEachFunction([this](const CMetaFunction& function, const CMetaClass* owner) {
      owner_ = owner;
      Function(function);
      owner_ = nullptr;
    });
  }

 private:
  // The names one frame of the running function holds at a point of its code, each with
  // its slot (in the order they came): by a map, as a frame of thousands of variables
  // would take the square of them to search.
  class Scope {
   public:
    void Add(int32_t name) {
      if (slots_.try_emplace(name, Size()).second) names_.push_back(name);
    }
    // The slot of name, or -1.
    int32_t Find(int32_t name) const {
      auto found = slots_.find(name);
      return found == slots_.end() ? -1 : found->second;
    }
    int32_t Size() const { return static_cast<int32_t>(names_.size()); }
    // Forgets the names added after the first size ones.
    void Truncate(int32_t size) {
      while (Size() > size) {
        slots_.erase(names_.back());
        names_.pop_back();
      }
    }

   private:
    std::unordered_map<int32_t, int32_t> slots_;
    std::vector<int32_t> names_;  // by slot
  };

  // The frames seen while one list of statements is lowered. A declaration is seen by the
  // statements after it in its list, and by nothing lowered once the list is done: a list
  // joined onto the end of one branch (TailIfWithRest, TailSelect) declares for that
  // branch alone, in whatever order the branches are lowered, so a name read in another
  // branch before its declaration runs is searched by name as the tree searches it. A
  // list with a frame of its own opens it here and closes it again.
  class ListScope {
   public:
    ListScope(std::vector<Scope>& scopes, bool framed) : scopes_(scopes), framed_(framed) {
      if (framed) {
        scopes.emplace_back();
      } else if (!scopes.empty()) {
        mark_ = scopes.back().Size();
      }
    }
    ~ListScope() {
      if (framed_) {
        scopes_.pop_back();
      } else if (!scopes_.empty()) {
        scopes_.back().Truncate(mark_);
      }
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;

   private:
    std::vector<Scope>& scopes_;
    bool framed_;
    int32_t mark_ = 0;
  };

  // Statements with blocks, operators with more than two operands and chains of them
  // are wide (LoweredWideOp); calls and comparisons with a text constant keep the fields
  // of a site as well (LoweredSiteOp), member accesses those of a member too. The other
  // operations, most of them, are made without any of these.
  using Shape = LoweredOp::Shape;
  LoweredOp& New(const CMetaObject* node) { return Make(node, ShapeFor(node)); }
  LoweredOp& NewWide(const CMetaObject* node) { return Make(node, Shape::kWide); }
  LoweredSiteOp& NewSite(const CMetaObject* node) { return static_cast<LoweredSiteOp&>(Make(node, Shape::kSite)); }

  LoweredOp& Make(const CMetaObject* node, Shape shape) {
    LoweredOp& op = shape == Shape::kMember ? code_.arena_.Make<LoweredMemberOp>()
                    : shape == Shape::kSite ? code_.arena_.Make<LoweredSiteOp>()
                    : shape == Shape::kWide ? code_.arena_.Make<LoweredWideOp>()
                                            : code_.arena_.Make<LoweredOp>();
    op.shape = shape;
    op.node = node;
    return op;
  }

  static Shape ShapeFor(const CMetaObject* node) {
    if (!node) return Shape::kPlain;
    switch (node->GetMetaType()) {
      case MT_FRAME:
      case MT_IF:
      case MT_FOR:
      case MT_WHILE:
      case MT_EACH:
      case MT_TRY:
      case MT_SELECT:
      case MT_EXPR_QUESTION:
      case MT_EXPR_ARRAY_SET: return Shape::kWide;
      case MT_EXPR_MODULE_CALL:
      case MT_EXPR_CALL:
      case MT_EXPR_OBJECT_CALL: return Shape::kSite;
      case MT_EXPR_GET_PROP:
      case MT_EXPR_SET_PROP: return Shape::kMember;
      // An append keeps its chain's operands in its list.
      case MT_EXPR_ASSIGN_LOCAL:
        return static_cast<const CMetaExprAssignLocal*>(node)->AppendedCount() > 0 ? Shape::kWide : Shape::kPlain;
      case MT_EXPR_COMPARE: {
        const CMetaExpr* right = static_cast<const CMetaExprBinary*>(node)->GetRight();
        return right && right->GetMetaType() == MT_EXPR_STRING ? Shape::kSite : Shape::kPlain;
      }
      default: return Shape::kPlain;
    }
  }

  // The statements, arguments or cases of a wide operation.
  void SetList(LoweredOp& op, const std::vector<const LoweredOp*>& list) {
    op.Wide().list = Keep(list);
    op.Wide().count = static_cast<int32_t>(list.size());
  }

  // A list kept as long as the operations are; null when empty.
  template <class T>
  const T* Keep(const std::vector<T>& list) {
    T* kept = code_.arena_.MakeArray<T>(list.size());
    std::copy(list.begin(), list.end(), kept);
    return kept;
  }

  const LoweredOp* Done(LoweredOp& op) {
    lowered::Complete(op);
    return &op;
  }

  // The class of new("C") when the module holds C; null for any other call.
  const CMetaClass* NewClass(const CMetaExprCall& call) const {
    if (std::strcmp(module_.TextAt(call.GetName()), "new") != 0 || call.GetArguments().GetCount() == 0) return nullptr;
    const CMetaExpr* name = call.GetArguments()[0];
    if (!name || name->GetMetaType() != MT_EXPR_STRING) return nullptr;
    return module_.FindClass(module_.GetString(static_cast<const CMetaExprString*>(name)->GetName()).c_str());
  }

  // Each class's initialisers run in the frames of whoever makes an instance, so every
  // name they read is searched by name. A member's initialiser is lowered once for all
  // the plans of classes under its class: a long chain repeats it in each.
  void Initializers() {
    scopes_.clear();
    variables_.clear();
    std::unordered_map<const CMetaExpr*, const LoweredOp*> lowered;
    const auto lower = [&](std::vector<ObjectPlan::Initializer>& initializers) {
      for (ObjectPlan::Initializer& initializer : initializers) {
        if (!initializer.node) continue;
        auto [at, added] = lowered.try_emplace(initializer.node);
        if (added) at->second = Expression(initializer.node);
        initializer.lowered = at->second;
      }
    };
    for (const auto& entry : module_.Classes()) {
      auto& metaClass = const_cast<CMetaClass&>(*entry.second);
      lower(metaClass.LinkedPlan().initializers);
      FoldConstantInitializers(metaClass.LinkedPlan());
      lower(metaClass.LinkedPart().initializers);
      FoldConstantInitializers(metaClass.LinkedPart());
    }
  }

  // Visits each method with its class, then each function with null.
  template <class Visit>
  void ForEachFunction(Visit visit) {
    for (const auto& entry : module_.Classes()) {
      const CMetaClass& metaClass = *entry.second;
      for (const auto& method : metaClass.PublicMethods()) visit(*method.second, &metaClass);
      for (const auto& method : metaClass.PrivateMethods()) visit(*method.second, &metaClass);
    }
    for (const auto& entry : module_.Functions()) visit(*entry.second, nullptr);
  }

  void Parameters(const CMetaFunction& function) {
    LoweredFunction& entry = code_.arena_.Make<LoweredFunction>();
    entry.module = &module_;
    bool distinct = true;
    std::vector<int32_t> parameters;
    for (const CMetaVar* parameter : function.GetParameters()) {
      if (!parameter) {
        distinct = false;
        continue;
      }
      const int32_t number = module_.NameId(parameter->GetName());
      if (std::find(parameters.begin(), parameters.end(), number) != parameters.end()) distinct = false;
      parameters.push_back(number);
    }
    entry.pushes = distinct;
    if (distinct) {
      entry.parameters = Keep(parameters);
      entry.count = static_cast<int32_t>(parameters.size());
      entry.defaults = Keep(Defaults(function));
    }
    // The module owns its nodes and nothing runs it yet.
    const_cast<CMetaFunction&>(function).SetLowered(&entry);
  }

  // The parameters' defaults as the tree gives them, or nothing when one is not a
  // plain constant (a page not made by the compiler).
  static std::vector<_vm_data> Defaults(const CMetaFunction& function) {
    std::vector<_vm_data> defaults;
    for (const CMetaVar* parameter : function.GetParameters()) {
      const CMetaExpr* initializer = parameter->GetInitializer();
      if (!initializer) {
        defaults.push_back(VmNull());
        continue;
      }
      if (initializer->GetMetaType() != MT_EXPR_LITERAL) return {};
      const _vm_data& value = static_cast<const CMetaExprLiteral*>(initializer)->GetValue();
      if (value.type == VT_OBJECT && value.i != CMetaExprLiteral::kNull) return {};
      defaults.push_back(value.type == VT_OBJECT || value.type == VT_STRING ? VmNull() : value);
    }
    return defaults;
  }

  // Parameter defaults run in the caller's partly filled frame and stay on the tree.
  void Function(const CMetaFunction& function) {
    scopes_.clear();
    variables_.clear();
    scopes_.emplace_back();
    for (const CMetaVar* parameter : function.GetParameters()) {
      if (parameter) Declare(parameter->GetName());
    }
    // Filled in by Parameters, and not yet run.
    auto& entry = const_cast<LoweredFunction&>(*function.GetLowered());
    // Every call of a function whose parameters are distinct and whose defaults are
    // constants pushes them itself and names them in order (CMetaFunction::EnterLowered,
    // CallLowered): the body's own frame holds them at their places from its start.
    regions_.clear();
    if (entry.pushes && (entry.count == 0 || entry.defaults)) {
      regions_.push_back(Region{scopes_.size(), entry.count, false, {}, {}});
    }
    objectUses_ = 0;
    entry.body = Body(function.GetBody(), entry.locals);
    entry.exposesThis = objectUses_ > 0 || HasObjectDefault(function);
    scopes_.clear();
    regions_.clear();
  }

  void Declare(int32_t name) {
    scopes_.back().Add(module_.NameId(name));
  }

  // The place of a variable read or written here (a declaration's own place is found
  // with access false).
  VariablePlace Resolve(int32_t name, bool access = true) {
    VariablePlace place;
    place.depth = VariablePlace::kByName;
    place.name = module_.NameId(name);
    for (size_t i = scopes_.size(); i-- > 0;) {
      const int32_t slot = scopes_[i].Find(place.name);
      if (slot < 0) continue;
      place.depth = static_cast<int32_t>(scopes_.size() - 1 - i);
      place.position = slot;
      if (access && place.depth <= 1) Enter(place);
      return place;
    }
    return place;
  }

  // Code in which the variables its frame held where it was entered are read and written
  // at their places without a check at each access (VariablePlace::kEntered, and
  // kEnteredBelow from a block with a frame of its own inside it): a function's body,
  // whose parameters its call names, an each turn, whose variable the walk pushes, and a
  // loop, which checks those it uses once where it starts (lowered::EnteredLoop). Nothing
  // any of them runs moves or renames those variables: a block that declares has a frame
  // of its own, and calls add frames above. level: the frames open where it was entered;
  // declared: how many variables of the innermost one it covers; places: those a loop is
  // to check, each position once.
  struct Region {
    size_t level;
    int32_t declared;
    bool checks;
    std::vector<VariablePlace> places;
    std::unordered_set<int32_t> positions;
  };

  // A place of the innermost frame or the one below it covered by a region of that
  // frame: the outermost one, so that a loop inside another checks nothing the outer one
  // checks once.
  void Enter(VariablePlace& place) {
    const size_t level = scopes_.size() - static_cast<size_t>(place.depth);
    for (Region& region : regions_) {
      if (region.level != level || place.position >= region.declared) continue;
      if (region.checks && region.positions.insert(place.position).second) region.places.push_back(place);
      place.depth = place.depth == 0 ? VariablePlace::kEntered : VariablePlace::kEnteredBelow;
      return;
    }
  }

  // A loop's region while it is lowered: Guard gives the loop itself, or the operation
  // that checks the places the loop took unchecked before it runs it.
  class LoopRegion {
   public:
    explicit LoopRegion(Lowering& lowering) : lowering_(lowering) {
      const std::vector<Scope>& scopes = lowering.scopes_;
      lowering.regions_.push_back(Region{scopes.size(), scopes.empty() ? 0 : scopes.back().Size(), true, {}, {}});
    }
    ~LoopRegion() { lowering_.regions_.pop_back(); }
    LoopRegion(const LoopRegion&) = delete;
    LoopRegion& operator=(const LoopRegion&) = delete;

    const LoweredOp* Guard(const LoweredOp* loop) {
      const std::vector<VariablePlace>& places = lowering_.regions_.back().places;
      if (places.empty()) return loop;
      std::vector<const LoweredOp*> checks;
      for (const VariablePlace& place : places) {
        LoweredOp& check = lowering_.Make(nullptr, Shape::kPlain);
        check.slot = place;
        check.slot.depth = 0;
        checks.push_back(&check);
      }
      LoweredOp& op = lowering_.NewWide(loop->node);
      op.a = loop;
      lowering_.SetList(op, checks);
      lowered::EnteredLoop(op);
      return lowering_.Done(op);
    }

   private:
    Lowering& lowering_;
  };

  template <class List>
  void Items(LoweredOp& op, const List& nodes) {
    std::vector<const LoweredOp*> list;
    for (const auto* node : nodes) list.push_back(Expression(node));
    SetList(op, list);
  }

  // Operators nest to the left ("a || b || c", "t" + a + b, i + 1 - j): a chain of them
  // is lowered from its innermost operator out, without recursing down it, each operator
  // keeping only what it needs itself, so that the work and the lists kept grow with the
  // chain and not with its square.
  const LoweredOp* Operators(const CMetaExprBinary* outermost) {
    std::vector<const CMetaExprBinary*> spine{outermost};
    while (const CMetaExpr* inner = spine.back()->GetLeft()) {
      if (!IsOperator(inner)) break;
      spine.push_back(static_cast<const CMetaExprBinary*>(inner));
    }
    const CMetaExpr* innermost = spine.back()->GetLeft();
    const LoweredOp* left = innermost ? Expression(innermost) : nullptr;
    // The operands of the run of one logical operator that ends at left, from its
    // innermost left operand on; chains is false for a run without one.
    std::vector<const LoweredOp*> tested;
    bool chains = false;
    // A text constant with operands added to it one by one ("a" + b + c): each "+" joins a
    // text with its operand's text form, so the first ones join all theirs at once.
    const LoweredOp* text = left && left->string ? left : nullptr;
    std::vector<const LoweredOp*> joined;
    for (size_t level = spine.size(); level-- > 0;) {
      const CMetaExprBinary* node = spine[level];
      const int32_t code = node->GetOperator();
      const bool isLogical = IsLogical(node, code);
      if (isLogical && !(level + 1 < spine.size() && IsLogical(spine[level + 1], code))) {
        tested.assign(1, left);
        chains = left != nullptr;
      }
      // "a || b || c" as a condition tests its operands in turn, without a call for each
      // operator between them: the outermost of three operands or more.
      const bool testsInTurn =
          isLogical && chains && tested.size() >= 2 && !(level > 0 && IsLogical(spine[level - 1], code));
      if (node->GetMetaType() != MT_EXPR_COMPUTE || code != OP_ADD || joined.size() >= lowered::kTextChainOperands) {
        text = nullptr;
      }
      LoweredOp& op = Make(node, testsInTurn || text ? Shape::kWide : ShapeFor(node));
      op.code = code;
      op.a = left;
      op.b = Expression(node->GetRight());
      if (isLogical) {
        lowered::Logical(op);
        tested.push_back(op.b);
        if (testsInTurn) {
          SetList(op, tested);
          lowered::LogicalChain(op);
        }
      } else {
        lowered::Binary(op);
        if (text) {
          joined.push_back(op.b);
          op.Wide().c = text;
          SetList(op, joined);
          lowered::TextJoin(op);
        }
      }
      left = Done(op);
    }
    return left;
  }

  static bool IsOperator(const CMetaExpr* node) {
    return node->GetMetaType() == MT_EXPR_COMPUTE || node->GetMetaType() == MT_EXPR_COMPARE;
  }

  // True when node is the logical operator code ("&&" or "||").
  static bool IsLogical(const CMetaExprBinary* node, int32_t code) {
    return node->GetMetaType() == MT_EXPR_COMPUTE && node->GetOperator() == code && (code == OP_AND || code == OP_OR);
  }

  // A block runs in a frame of its own when it declares, and each "var" makes its
  // variable before the initialiser runs.
  const LoweredOp* Block(const CMetaFrame* block, bool alwaysFrame) {
    if (!block) return nullptr;
    const bool framed = alwaysFrame || block->Declares();
    std::vector<const LoweredOp*> list;
    {
      ListScope scope(scopes_, framed);
      for (const CMetaObject* statement : block->GetStatements()) {
        if (statement) list.push_back(Statement(statement));
      }
    }
    // Lowered code runs in a call's frame or the main block's, so a block without
    // declarations never needs a frame: its one statement stands for it, and an empty
    // one (the else part the compiler gives every `if`) is not run at all.
    if (!framed && list.size() == 1) return list[0];
    if (!framed && list.empty()) return nullptr;
    LoweredOp& op = New(block);
    op.framed = framed;
    SetList(op, list);
    lowered::Block(op);
    return Done(op);
  }

  // A function's body, lowered so that the statement that runs last hands back the
  // returned value itself (lowered::TailReturn) instead of raising a flow for the call
  // to take.
  const LoweredOp* TailBlock(const CMetaFrame* block) {
    if (!block) return nullptr;
    const bool framed = block->Declares();
    ListScope scope(scopes_, framed);
    std::vector<const CMetaObject*> statements;
    for (const CMetaObject* statement : block->GetStatements()) {
      if (statement) statements.push_back(statement);
    }
    return TailList(block, statements, 0, framed);
  }

  // A function's body. Its own variables join the call's frame after the parameters
  // (LoweredFunction::locals) instead of a frame of their own, unless one takes a
  // parameter's name: in a frame of its own it stands beside the parameter until the
  // call is over.
  // Never null: a call runs its body without a look.
  const LoweredOp* Body(const CMetaFrame* block, int32_t& locals) {
    if (!block) return Expression(nullptr);
    if (!block->Declares() || ShadowsParameter(block)) return TailBlock(block);
    locals = scopes_.back().Size();
    std::vector<const CMetaObject*> statements;
    for (const CMetaObject* statement : block->GetStatements()) {
      if (statement) statements.push_back(statement);
    }
    CoverLeadingDeclarations(statements);
    return TailList(block, statements, 0, false);
  }

  // The declarations a body in the call's frame starts with are the first things it runs,
  // into a frame that holds just the parameters the call pushed: each pushes its new
  // variable at the frame's end, where nothing after it moves it. So the parameters'
  // region covers them too.
  void CoverLeadingDeclarations(const std::vector<const CMetaObject*>& statements) {
    if (regions_.empty()) return;
    Region& region = regions_.back();
    if (region.checks || region.level != scopes_.size() || region.declared != scopes_.back().Size()) return;
    std::unordered_set<int32_t> names;
    for (const CMetaObject* statement : statements) {
      if (statement->GetMetaType() != MT_VAR) break;
      const int32_t name = module_.NameId(static_cast<const CMetaVar*>(statement)->GetName());
      if (scopes_.back().Find(name) >= 0 || !names.insert(name).second) break;
      ++region.declared;
    }
  }

  bool ShadowsParameter(const CMetaFrame* block) const {
    const Scope& parameters = scopes_.back();
    for (const CMetaObject* statement : block->GetStatements()) {
      if (!statement || statement->GetMetaType() != MT_VAR) continue;
      const int32_t name = module_.NameId(static_cast<const CMetaVar*>(statement)->GetName());
      if (parameters.Find(name) >= 0) return true;
    }
    return false;
  }

  // Each statement that takes the rest of its list into its branch copies that rest and
  // lowers it one call deeper: past this many in a row the rest is lowered as it stands,
  // so that a function of thousands of them neither exhausts the stack nor takes the
  // square of its length.
  static constexpr int32_t kMostJoins = 64;
  struct Joining {
    explicit Joining(int32_t& joins) : joins_(joins) { ++joins_; }
    ~Joining() { --joins_; }
    int32_t& joins_;
  };

  // The statements from `from` on, the last one in tail form. An `if` without `else`
  // whose branch always leaves takes the statements after it as its else branch, so
  // that a return in the branch is in tail form too.
  const LoweredOp* TailList(const CMetaObject* node, const std::vector<const CMetaObject*>& statements,
                            size_t from, bool framed) {
    ListScope scope(scopes_, false);
    std::vector<const LoweredOp*> list;
    const LoweredOp* last = nullptr;
    for (size_t i = from; i < statements.size(); ++i) {
      const CMetaObject* statement = statements[i];
      if (const auto* point = JoinPoint::Of(statement)) {
        last = LetSubjectGo(point->select, TailList(nullptr, statements, i + 1, false));
        break;
      }
      if (i + 1 == statements.size()) {
        last = TailStatement(statement);
      } else if (joins_ < kMostJoins && IsIfThatLeaves(statement)) {
        Joining joining(joins_);
        last = TailIfWithRest(static_cast<const CMetaIf*>(statement), statements, i + 1);
        break;
      } else if (joins_ < kMostJoins && IsSelectThatLeaves(statement)) {
        Joining joining(joins_);
        last = TailSelect(static_cast<const CMetaSelect*>(statement), statements, i + 1);
        break;
      } else {
        list.push_back(Statement(statement));
      }
    }
    if (!framed && list.empty()) return OrNull(last);
    LoweredOp& op = NewWide(node);
    SetList(op, list);
    op.Wide().d = OrNull(last);
    op.framed = framed;
    lowered::TailBlock(op);
    return Done(op);
  }

  const LoweredOp* TailStatement(const CMetaObject* node) {
    switch (node->GetMetaType()) {
      case MT_RETURN: {
        const CMetaExpr* value = static_cast<const CMetaValueJump*>(node)->GetValue();
        const LoweredOp* valueOp = value ? Expression(value) : nullptr;
        // A value read without any effect cannot leave a flow for the return to override.
        if (valueOp && lowered::ReadsOnly(*valueOp)) return valueOp;
        LoweredOp& op = New(node);
        op.a = valueOp;
        lowered::TailReturn(op);
        return PassThrows(op);
      }
      case MT_IF: {
        const auto* statement = static_cast<const CMetaIf*>(node);
        LoweredOp& op = New(node);
        op.a = Expression(statement->GetCondition());
        op.b = OrNull(TailBlock(statement->GetThenBlock()));
        op.Wide().c = OrNull(statement->GetElse() ? TailBlock(statement->GetElse()->GetBlock()) : nullptr);
        lowered::TailIf(op);
        return Done(op);
      }
      case MT_FRAME: return TailBlock(static_cast<const CMetaFrame*>(node));
      case MT_SELECT: return TailSelect(static_cast<const CMetaSelect*>(node), {}, 0);
      default: {
        const LoweredOp* statement = Statement(node);
        if (lowered::GivesNull(*statement)) return statement;
        LoweredOp& op = New(node);
        op.a = statement;
        lowered::TailRun(op);
        return Done(op);
      }
    }
  }

  // The branch that does not always leave runs its statements and then the ones after
  // the `if`; without statements of its own it is the `else`, which stops at a flow the
  // condition left as the block after the `if` would.
  const LoweredOp* TailIfWithRest(const CMetaIf* statement, const std::vector<const CMetaObject*>& statements,
                                  size_t rest) {
    LoweredOp& op = New(statement);
    op.a = Expression(statement->GetCondition());
    const CMetaFrame* elseBlock = ElseBlock(statement);
    if (AlwaysLeaves(statement->GetThenBlock())) {
      op.b = OrNull(TailBlock(statement->GetThenBlock()));
      op.Wide().c = OrNull(TailList(nullptr, Joined(elseBlock, statements, rest), 0, false));
      op.code = elseBlock ? 0 : 1;
    } else {
      op.b = OrNull(TailList(nullptr, Joined(statement->GetThenBlock(), statements, rest), 0, false));
      op.Wide().c = OrNull(TailBlock(elseBlock));
    }
    lowered::TailIf(op);
    return Done(op);
  }

  // A select in tail form: the chosen branch gives the call's value. A branch that does
  // not always leave runs its statements and then the ones from rest on; without
  // statements of its own it stops at a flow the subject left, as the block after the
  // select would. The select lets its subject go once the chosen block is done, before
  // the statements after it run, which an object's "delete" shows: a join point
  // between the two lets go of a subject that may hold one.
  const LoweredOp* TailSelect(const CMetaSelect* select, const std::vector<const CMetaObject*>& statements,
                              size_t rest) {
    LoweredOp& op = New(select);
    op.a = Expression(select->GetSubject());
    const bool joins = rest < statements.size();
    const CMetaObject* point = joins && !HoldsNoObject(select->GetSubject()) ? NewJoinPoint(select) : nullptr;
    const auto branch = [&](const CMetaFrame* block) {
      if (!joins || AlwaysLeaves(block)) return OrNull(TailBlock(block));
      const LoweredOp* joined = OrNull(TailList(nullptr, Joined(block, statements, rest, point), 0, false));
      if (!IsEmpty(block)) return joined;
      LoweredOp& stop = New(nullptr);
      stop.a = joined;
      lowered::TailUnlessFlow(stop);
      return Done(stop);
    };
    std::vector<const LoweredOp*> cases;
    for (const CMetaCase* entry : select->GetCases()) {
      if (!entry) continue;
      LoweredOp& lowered = New(entry);
      lowered.a = Expression(entry->GetValue());
      lowered.b = branch(entry->GetBlock());
      cases.push_back(Done(lowered));
    }
    SetList(op, cases);
    op.Wide().c = branch(select->GetElse() ? select->GetElse()->GetBlock() : nullptr);
    op.Wide().d = CaseTable(cases);
    if (!op.Wide().d) op.Wide().d = TextCaseTable(cases);
    lowered::TailSelect(op, point != nullptr);
    return Done(op);
  }

  // Stands in a joined list where a select's staying block ends and the statements after
  // the select begin. No tree holds a node of its kind: a page's reader gives none.
  struct JoinPoint final : CMetaObject {
    explicit JoinPoint(const CMetaSelect* of) : select(of) {}
    NodeValue Execute(CScriptContext&) const override { return NullValue(); }
    static const JoinPoint* Of(const CMetaObject* node) {
      return node->GetMetaType() == MT_NONE ? dynamic_cast<const JoinPoint*>(node) : nullptr;
    }
    const CMetaSelect* select;
  };

  const CMetaObject* NewJoinPoint(const CMetaSelect* select) {
    joinPoints_.push_back(std::make_unique<JoinPoint>(select));
    return joinPoints_.back().get();
  }

  // The statements after a select's join point, rest in tail form, once its subject has gone.
  const LoweredOp* LetSubjectGo(const CMetaSelect* select, const LoweredOp* rest) {
    LoweredOp& op = Make(select, Shape::kPlain);
    op.a = OrNull(rest);
    lowered::LetSubjectGo(op);
    return Done(op);
  }

  // A select all of whose branches (the else one too, an absent one staying) always
  // leave but at most one, which declares nothing: the statements after the select
  // follow that branch's own, lowered once.
  static bool IsSelectThatLeaves(const CMetaObject* node) {
    if (node->GetMetaType() != MT_SELECT) return false;
    const auto* select = static_cast<const CMetaSelect*>(node);
    int32_t staying = 0;
    const auto stays = [&](const CMetaFrame* block) {
      if (AlwaysLeaves(block)) return true;
      ++staying;
      return !block || !block->Declares();
    };
    for (const CMetaCase* entry : select->GetCases()) {
      if (entry && !stays(entry->GetBlock())) return false;
    }
    if (!stays(select->GetElse() ? select->GetElse()->GetBlock() : nullptr)) return false;
    return staying <= 1;
  }

  // A text constant, a comparison, or a constant other than an object marker: a subject
  // whose going nothing can see.
  static bool HoldsNoObject(const CMetaExpr* node) {
    if (!node) return true;
    switch (node->GetMetaType()) {
      case MT_EXPR_STRING:
      case MT_EXPR_COMPARE: return true;
      case MT_EXPR_LITERAL: {
        const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
        return value.type != VT_OBJECT || value.i == CMetaExprLiteral::kNull;
      }
      default: return false;
    }
  }

  // Tail operations always stand, so that the ones before them pass the call on.
  const LoweredOp* OrNull(const LoweredOp* op) { return op ? op : Expression(nullptr); }

  // An `if` one of whose branches ends in a return or a throw, the other one empty or a
  // block without declarations: the statements after the `if` can follow that block's own.
  static bool IsIfThatLeaves(const CMetaObject* node) {
    if (node->GetMetaType() != MT_IF) return false;
    const auto* statement = static_cast<const CMetaIf*>(node);
    const CMetaFrame* thenBlock = statement->GetThenBlock();
    const CMetaFrame* elseBlock = ElseBlock(statement);
    if (AlwaysLeaves(thenBlock)) return !elseBlock || !elseBlock->Declares();
    return AlwaysLeaves(elseBlock) && !IsEmpty(thenBlock) && !thenBlock->Declares();
  }

  // The else block, or null when the source has none.
  static const CMetaFrame* ElseBlock(const CMetaIf* statement) {
    const CMetaElse* elsePart = statement->GetElse();
    return elsePart && !IsEmpty(elsePart->GetBlock()) ? elsePart->GetBlock() : nullptr;
  }

  // A block's statements, then point when there is one, then the statements from rest on.
  static std::vector<const CMetaObject*> Joined(const CMetaFrame* block, const std::vector<const CMetaObject*>& statements,
                                                size_t rest, const CMetaObject* point = nullptr) {
    std::vector<const CMetaObject*> joined;
    if (block) {
      for (const CMetaObject* statement : block->GetStatements()) {
        if (statement) joined.push_back(statement);
      }
    }
    if (point) joined.push_back(point);
    joined.insert(joined.end(), statements.begin() + static_cast<std::ptrdiff_t>(rest), statements.end());
    return joined;
  }

  // The compiler gives every `if` an else part, empty when the source has none.
  static bool IsEmpty(const CMetaElse* elsePart) { return !elsePart || IsEmpty(elsePart->GetBlock()); }

  static bool IsEmpty(const CMetaFrame* block) {
    if (!block) return true;
    for (const CMetaObject* statement : block->GetStatements()) {
      if (statement) return false;
    }
    return true;
  }

  static bool AlwaysLeaves(const CMetaObject* node) {
    if (!node) return false;
    switch (node->GetMetaType()) {
      case MT_RETURN:
      case MT_THROW: return true;
      case MT_FRAME: {
        const CMetaObject* last = nullptr;
        for (const CMetaObject* statement : static_cast<const CMetaFrame*>(node)->GetStatements()) {
          if (statement) last = statement;
        }
        return AlwaysLeaves(last);
      }
      case MT_IF: {
        const auto* statement = static_cast<const CMetaIf*>(node);
        return statement->GetElse() && AlwaysLeaves(statement->GetThenBlock()) &&
               AlwaysLeaves(statement->GetElse()->GetBlock());
      }
      default: return false;
    }
  }

  // What stays on the tree may name the object unseen.
  const LoweredOp* OnTree(const CMetaObject* node) {
    ++objectUses_;
    LoweredOp& op = New(node);
    lowered::OnTree(op);
    return Done(op);
  }

  const LoweredOp* Statement(const CMetaObject* node) {
    switch (node->GetMetaType()) {
      case MT_VAR: {
        const auto* declaration = static_cast<const CMetaVar*>(node);
        LoweredOp& op = New(node);
        Declare(declaration->GetName());
        op.name = module_.NameId(declaration->GetName());
        op.slot = Resolve(declaration->GetName(), false);
        if (declaration->GetInitializer()) op.a = Expression(declaration->GetInitializer());
        lowered::Declare(op);
        return Done(op);
      }
      case MT_FRAME: return OrNull(Block(static_cast<const CMetaFrame*>(node), false));
      case MT_TRY: {
        LoweredOp& op = New(node);
        op.a = Block(static_cast<const CMetaTry*>(node)->GetBlock(), false);
        op.b = CatchBlock(static_cast<const CMetaTry*>(node)->GetCatchBlock());
        lowered::Try(op);
        return Done(op);
      }
      case MT_IF: {
        const auto* statement = static_cast<const CMetaIf*>(node);
        LoweredOp& op = New(node);
        op.a = Expression(statement->GetCondition());
        op.b = Block(statement->GetThenBlock(), false);
        if (statement->GetElse()) op.Wide().c = Block(statement->GetElse()->GetBlock(), false);
        lowered::If(op);
        return Done(op);
      }
      case MT_FOR: {
        const auto* loop = static_cast<const CMetaFor*>(node);
        LoopRegion region(*this);
        LoweredOp& op = New(node);
        if (loop->GetInitializer()) op.a = Expression(loop->GetInitializer());
        if (loop->GetCondition()) op.b = Expression(loop->GetCondition());
        if (loop->GetStep()) op.Wide().c = Expression(loop->GetStep());
        op.Wide().d = Block(loop->GetBody(), false);
        lowered::For(op);
        return region.Guard(Done(op));
      }
      case MT_WHILE: {
        const auto* loop = static_cast<const CMetaWhile*>(node);
        LoopRegion region(*this);
        LoweredOp& op = New(node);
        if (loop->GetCondition()) op.a = Expression(loop->GetCondition());
        op.Wide().d = Block(loop->GetBody(), false);
        op.code = loop->IsPostTest() ? 1 : 0;
        lowered::While(op);
        return region.Guard(Done(op));
      }
      case MT_BREAK:
      case MT_CONTINUE: {
        LoweredOp& op = New(node);
        op.code = node->GetMetaType() == MT_BREAK ? CF_BREAK : CF_CONTINUE;
        lowered::Jump(op);
        return Done(op);
      }
      case MT_RETURN:
      case MT_THROW: {
        LoweredOp& op = New(node);
        op.code = node->GetMetaType() == MT_RETURN ? CF_RETURN : CF_THROW;
        const CMetaExpr* value = static_cast<const CMetaValueJump*>(node)->GetValue();
        if (value) op.a = Expression(value);
        lowered::Jump(op);
        return PassThrows(op);
      }
      case MT_EACH: {
        const auto* loop = static_cast<const CMetaEach*>(node);
        LoweredOp& op = New(node);
        if (loop->GetCollection()) op.a = Expression(loop->GetCollection());
        // Each turn's frame holds the loop variable alone, which the walk pushes there
        // itself before the body runs (WalkEach).
        {
          ListScope turn(scopes_, true);
          Declare(loop->GetName());
          op.name = module_.NameId(loop->GetName());
          regions_.push_back(Region{scopes_.size(), 1, false, {}, {}});
          op.Wide().d = Block(loop->GetBody(), false);
          regions_.pop_back();
        }
        lowered::Each(op);
        return Done(op);
      }
      case MT_SELECT: {
        const auto* select = static_cast<const CMetaSelect*>(node);
        LoweredOp& op = New(node);
        op.a = Expression(select->GetSubject());
        std::vector<const LoweredOp*> cases;
        for (const CMetaCase* entry : select->GetCases()) {
          if (!entry) continue;
          LoweredOp& lowered = New(entry);
          lowered.a = Expression(entry->GetValue());
          lowered.b = Block(entry->GetBlock(), false);
          cases.push_back(Done(lowered));
        }
        SetList(op, cases);
        if (select->GetElse()) op.Wide().c = Block(select->GetElse()->GetBlock(), false);
        op.Wide().d = CaseTable(cases);
        if (!op.Wide().d) op.Wide().d = TextCaseTable(cases);
        lowered::Select(op);
        return Done(op);
      }
      // Rare statements run as the tree runs them, their blocks included.
      case MT_USING:
      case MT_ELSE:
      case MT_CASE: return OnTree(node);
      // Expressions; a node of any other kind standing here (only a damaged image holds
      // one) runs as the tree runs it, as Expression leaves what it does not know.
      default: return PassThrows(const_cast<LoweredOp&>(*Expression(node)));
    }
  }

  // A statement whose calls hand a throw back pending (lowered::PassThrows): the
  // blocks stop at it as at a throw statement.
  const LoweredOp* PassThrows(LoweredOp& op) {
    lowered::PassThrows(op);
    return Done(op);
  }

  // A catch block binds the caught value to its first statement, a declaration, when
  // it declares at all; one that declares otherwise stays on the tree (null).
  const LoweredOp* CatchBlock(const CMetaFrame* block) {
    if (!block) return nullptr;
    std::vector<const CMetaObject*> statements;
    for (const CMetaObject* statement : block->GetStatements()) {
      if (statement) statements.push_back(statement);
    }
    const bool framed = block->Declares();
    if (framed && statements.front()->GetMetaType() != MT_VAR) {
      ++objectUses_;
      return nullptr;
    }
    LoweredOp& op = New(block);
    op.framed = framed;
    ListScope scope(scopes_, framed);
    if (framed) {
      const int32_t name = static_cast<const CMetaVar*>(statements.front())->GetName();
      Declare(name);
      op.name = module_.NameId(name);
    }
    std::vector<const LoweredOp*> list;
    for (size_t i = framed ? 1 : 0; i < statements.size(); ++i) list.push_back(Statement(statements[i]));
    SetList(op, list);
    lowered::Catch(op);
    return Done(op);
  }

  // The operation kept in ops under key, made by make the first time.
  template <class Ops, class Key, class Make>
  static const LoweredOp* Shared(Ops& ops, const Key& key, Make make) {
    auto [at, added] = ops.try_emplace(key, nullptr);
    if (added) at->second = make();
    return at->second;
  }

  // One operation for every use of a constant of the same value: nothing writes to a
  // constant's operation after it is made, and it reports no error that needs its node.
  const LoweredOp* Constant(const _vm_data& value) {
    return Shared(constants_, std::pair{value.type, value.raw}, [&] {
      LoweredOp& op = New(nullptr);
      op.constant = value;
      lowered::Constant(op);
      return Done(op);
    });
  }

  const LoweredOp* Text(IScriptString* string) {
    return Shared(texts_, string, [&] {
      LoweredOp& op = New(nullptr);
      op.string = string;
      lowered::Text(op);
      return Done(op);
    });
  }

  // `this`, `super` and the other markers run as the tree runs them, which reads the
  // running call and not the node: one operation for every use of each.
  const LoweredOp* Marker(const CMetaObject* node, int64_t marker) {
    return Shared(markers_, marker, [&] {
      LoweredOp& op = New(node);
      lowered::OnTree(op);
      return Done(op);
    });
  }

  // One operation for the reads of a variable from the same place in one function (its
  // int face's failure is the function's own): a name not declared reads the same
  // predefined object from whichever node names it.
  const LoweredOp* Variable(const CMetaObject* node, const VariablePlace& place) {
    return Shared(variables_, std::tuple{place.depth, place.position, place.name}, [&] {
      LoweredOp& op = New(node);
      op.slot = place;
      lowered::Variable(op);
      return Done(op);
    });
  }

  const LoweredOp* Expression(const CMetaObject* node) {
    if (!node) return Constant(VmNull());
    switch (node->GetMetaType()) {
      case MT_EXPR_LITERAL: {
        const _vm_data& value = static_cast<const CMetaExprLiteral*>(node)->GetValue();
        const bool marker = value.type == VT_OBJECT && value.i != CMetaExprLiteral::kNull;
        if (marker) {
          ++objectUses_;
          return Marker(node, value.i);
        }
        // null, and a string record without text, give null.
        return Constant(value.type == VT_OBJECT || value.type == VT_STRING ? VmNull() : value);
      }
      case MT_EXPR_STRING:
        return Text(module_.GetString(static_cast<const CMetaExprString*>(node)->GetName()).get());
      case MT_EXPR_LOCAL_VAR:
        return Variable(node, Resolve(static_cast<const CMetaExprLocalVar*>(node)->GetName()));
      case MT_EXPR_COMPARE:
      case MT_EXPR_COMPUTE: return Operators(static_cast<const CMetaExprBinary*>(node));
      default: break;
    }
    LoweredOp& op = New(node);
    switch (node->GetMetaType()) {
      case MT_EXPR_ASSIGN_LOCAL: {
        const auto* assign = static_cast<const CMetaExprAssignLocal*>(node);
        // The value runs first; its frames are gone again by the store.
        op.a = Expression(assign->GetValue());
        op.slot = Resolve(assign->GetName());
        Appended(op, op.a, assign->AppendedCount());
        lowered::Assign(op);
        break;
      }
      case MT_EXPR_QUESTION: {
        const auto* question = static_cast<const CMetaExprQuestion*>(node);
        op.a = Expression(question->GetCondition());
        op.b = Expression(question->GetWhenTrue());
        op.Wide().c = Expression(question->GetWhenFalse());
        lowered::Question(op);
        break;
      }
      case MT_EXPR_CAST: {
        const auto* cast = static_cast<const CMetaExprCast*>(node);
        op.code = cast->GetTargetType();
        op.a = Expression(cast->GetValue());
        lowered::Cast(op);
        break;
      }
      case MT_EXPR_MODULE_CALL: {
        const auto* call = static_cast<const CMetaExprModuleCall*>(node);
        LoweredSiteOp& site = op.Site();
        site.callee = module_.FindFunctionByName(module_.NameId(call->GetName()));
        if (!site.callee) site.callee = module_.FindFunction(module_.TextAt(call->GetName()));
        // A function the module lacks fails as the tree fails it.
        if (!site.callee) {
          ++objectUses_;
          lowered::OnTree(op);
          break;
        }
        Items(op, call->GetArguments());
        lowered::ModuleCall(op);
        break;
      }
      case MT_EXPR_CALL: {
        const auto* call = static_cast<const CMetaExprCall*>(node);
        LoweredSiteOp& site = op.Site();
        site.text = module_.TextAt(call->GetName());
        Items(op, call->GetArguments());
        site.owner = NewClass(*call);
        if (site.owner) {
          lowered::NewInstance(op, site.owner->PlanFor(&module_));
        } else {
          lowered::NativeCall(op);
        }
        break;
      }
      case MT_EXPR_OBJECT_CALL: {
        const auto* call = static_cast<const CMetaExprObjectCall*>(node);
        Name(op, call->GetName());
        op.self = IsThisLiteral(call->GetTarget());
        op.a = Expression(call->GetTarget());
        op.Site().site = &code_.arena_.Make<MethodSite>();
        Items(op, call->GetArguments());
        lowered::ObjectCall(op);
        break;
      }
      case MT_EXPR_GET_PROP: {
        const auto* access = static_cast<const CMetaExprGetProp*>(node);
        Name(op, access->GetName());
        op.self = IsThisLiteral(access->GetObject());
        op.a = Expression(access->GetObject());
        if (op.self) --objectUses_;
        OwnMember(op);
        lowered::GetProp(op);
        break;
      }
      case MT_EXPR_SET_PROP: {
        const auto* access = static_cast<const CMetaExprSetProp*>(node);
        Name(op, access->GetName());
        op.self = IsThisLiteral(access->GetObject());
        op.a = Expression(access->GetObject());
        if (op.self) --objectUses_;
        OwnMember(op);
        if (access->GetValue()) op.b = Expression(access->GetValue());
        Appended(op, op.b, access->AppendedCount());
        lowered::SetProp(op);
        break;
      }
      case MT_EXPR_ARRAY_GET: {
        const auto* access = static_cast<const CMetaExprArrayGet*>(node);
        if (access->GetCollection()) op.a = Expression(access->GetCollection());
        if (access->GetIndex()) op.b = Expression(access->GetIndex());
        lowered::ArrayGet(op);
        break;
      }
      case MT_EXPR_ARRAY_SET: {
        const auto* access = static_cast<const CMetaExprArraySet*>(node);
        if (access->GetCollection()) op.a = Expression(access->GetCollection());
        if (access->GetIndex()) op.b = Expression(access->GetIndex());
        if (access->GetValue()) op.Wide().c = Expression(access->GetValue());
        Appended(op, op.C(), access->AppendedCount());
        lowered::ArraySet(op);
        break;
      }
      default:
        // halt, and any other node standing where an expression is read.
        ++objectUses_;
        lowered::OnTree(op);
        break;
    }
    return Done(op);
  }

  // The operands of an append's chain (the tree's AppendedCount of them), found down the
  // left side of its lowered operators, the innermost first: the append's list.
  void Appended(LoweredOp& op, const LoweredOp* chain, int32_t count) {
    if (count <= 0) return;
    std::vector<const LoweredOp*> operands(static_cast<size_t>(count));
    for (int32_t i = count; i-- > 0; chain = chain->a) {
      if (!chain || !chain->b) return;
      operands[static_cast<size_t>(i)] = chain->b;
    }
    SetList(op, operands);
  }

  // The cases by value when every one is an int constant and they lie close together,
  // else by place (SparseCaseTable): an int subject then finds its case at once. Null
  // when some case value is no int constant.
  const LoweredOp* CaseTable(const std::vector<const LoweredOp*>& cases) {
    constexpr int64_t kMostEntries = 256;
    if (cases.empty()) return nullptr;
    int32_t low = INT32_MAX;
    int32_t high = INT32_MIN;
    for (const LoweredOp* entry : cases) {
      int32_t value;
      if (!lowered::IsIntConstant(*entry->a, value)) return nullptr;
      low = std::min(low, value);
      high = std::max(high, value);
    }
    const int64_t span = int64_t{high} - low + 1;
    if (span > kMostEntries || span > 8 * static_cast<int64_t>(cases.size())) return SparseCaseTable(cases);
    std::vector<const LoweredOp*> table(static_cast<size_t>(span), nullptr);
    // The first case of a value takes it, as the cases are tried in order.
    for (auto entry = cases.rbegin(); entry != cases.rend(); ++entry) {
      int32_t value;
      lowered::IsIntConstant(*(*entry)->a, value);
      table[static_cast<size_t>(int64_t{value} - low)] = *entry;
    }
    LoweredOp& op = NewWide(nullptr);
    op.constant = VmInt(low);
    SetList(op, table);
    return Done(op);
  }

  // Int cases too far apart for a table by value: slots at least twice as many as the
  // values (a power of two), the first case of a value in its slot.
  const LoweredOp* SparseCaseTable(const std::vector<const LoweredOp*>& cases) {
    int32_t bits = 1;
    while ((size_t{1} << bits) < 2 * cases.size()) ++bits;
    std::vector<const LoweredOp*> slots(size_t{1} << bits, nullptr);
    const uint32_t mask = (uint32_t{1} << bits) - 1;
    for (const LoweredOp* entry : cases) {
      int32_t value;
      lowered::IsIntConstant(*entry->a, value);
      if (int_cases::Find(slots.data(), bits, value)) continue;
      uint32_t at = int_cases::Slot(value, bits);
      while (slots[at]) at = (at + 1) & mask;
      LoweredOp& slot = New(nullptr);
      slot.constant = VmInt(value);
      slot.b = entry->b;
      slots[at] = Done(slot);
    }
    LoweredOp& op = NewWide(nullptr);
    op.code = lowered::kIntCases;
    op.Wide().list = Keep(slots);
    op.Wide().count = bits;
    return Done(op);
  }

  // The cases by their text when every value is a text constant: slots twice as many as
  // the texts (a power of two), the first case of a text in its slot.
  const LoweredOp* TextCaseTable(const std::vector<const LoweredOp*>& cases) {
    if (cases.empty()) return nullptr;
    const char* text;
    for (const LoweredOp* entry : cases) {
      if (!lowered::IsTextConstant(*entry->a, text)) return nullptr;
    }
    size_t size = 2;
    while (size < 2 * cases.size()) size *= 2;
    std::vector<const LoweredOp*> slots(size, nullptr);
    const uint32_t mask = static_cast<uint32_t>(size - 1);
    for (const LoweredOp* entry : cases) {
      lowered::IsTextConstant(*entry->a, text);
      if (text_cases::Find(slots.data(), mask, text)) continue;
      uint32_t at = text_cases::Hash(text) & mask;
      while (slots[at]) at = (at + 1) & mask;
      LoweredSiteOp& slot = NewSite(nullptr);
      slot.text = text;
      slot.b = entry->b;
      slots[at] = Done(slot);
    }
    LoweredOp& op = NewWide(nullptr);
    op.code = lowered::kTextCases;
    SetList(op, slots);
    return Done(op);
  }

  void Name(LoweredOp& op, int32_t index) {
    op.name = module_.NameId(index);
    op.Site().text = module_.TextAt(index);
  }

  // A member of `this` in a method: where an instance of the method's own class keeps it.
  void OwnMember(LoweredOp& op) const {
    if (!op.self || !owner_) return;
    const MemberTable::Entry* entry = owner_->LinkedMember(op.name, &module_);
    if (!entry) return;
    op.Site().owner = owner_;
    op.Site().place = entry->value.offset;
  }

  // Parameter defaults stay on the tree, unseen by the count of the object's uses.
  static bool HasObjectDefault(const CMetaFunction& function) {
    for (const CMetaVar* parameter : function.GetParameters()) {
      const CMetaExpr* initializer = parameter ? parameter->GetInitializer() : nullptr;
      if (!initializer) continue;
      if (initializer->GetMetaType() != MT_EXPR_LITERAL) return true;
      const _vm_data& value = static_cast<const CMetaExprLiteral*>(initializer)->GetValue();
      if (value.type == VT_OBJECT && value.i != CMetaExprLiteral::kNull) return true;
    }
    return false;
  }

  LoweredCode& code_;
  const CMetaModule& module_;
  const CMetaClass* owner_ = nullptr;  // the class of the method being lowered
  // How often the function being lowered names its object other than to reach a member.
  int32_t objectUses_ = 0;
  // The frames of the function being lowered, innermost last.
  std::vector<Scope> scopes_;
  // The regions the code being lowered is in, outermost first.
  std::vector<Region> regions_;
  std::map<std::pair<int32_t, uint64_t>, const LoweredOp*> constants_;  // by type and bits
  std::unordered_map<const IScriptString*, const LoweredOp*> texts_;
  std::map<int64_t, const LoweredOp*> markers_;
  std::map<std::tuple<int32_t, int32_t, int32_t>, const LoweredOp*> variables_;  // by place
  int32_t joins_ = 0;  // statements taking the rest of their list, one inside another
  std::vector<std::unique_ptr<JoinPoint>> joinPoints_;  // each joined select's (TailSelect)
};

LoweredCode::LoweredCode(const CMetaModule& module) : module_(module) { Lowering(*this).Module(); }

LoweredCode::~LoweredCode() = default;
