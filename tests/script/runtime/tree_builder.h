// Builds node trees by hand for the runtime tests, as the code generator would,
// plus a few test-only nodes that no page can produce.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/runtime/builtin_registration.h"
#include "script/runtime/control_flow.h"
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
#include "script/runtime/operators.h"
#include "script/runtime/registry.h"
#include "script/runtime/script_context.h"

namespace testtree {

using ExprPtr = std::unique_ptr<CMetaExpr>;
using NodePtr = std::unique_ptr<CMetaObject>;
using BlockPtr = std::unique_ptr<CMetaFrame>;

// Throws something that is neither a script object nor a control flow.
class ThrowForeign final : public CMetaExpr {
 public:
  // Throws an int, so whatever catches it sees neither a script object nor a control flow.
  NodeValue Execute(CScriptContext&) const override { throw 42; }
};

// Records the innermost frame's method context, to see what blocks take over.
class SeeMethodContext final : public CMetaObject {
 public:
  explicit SeeMethodContext(const CMetaFunction** seen) : seen_(seen) {}
  NodeValue Execute(CScriptContext& context) const override {
    *seen_ = context.InnermostFrame()->GetFunction();
    return NullValue();
  }

 private:
  const CMetaFunction** seen_;
};

// Calls a method of a class of the module on any object, as an instance would.
class CallMethod final : public CMetaObject {
 public:
  // className and method are indexes into the module's string table; object is used as the
  // instance but not held.
  CallMethod(int32_t className, int32_t method, IScriptObject* object)
      : className_(className), method_(method), object_(object) {}
  NodeValue Execute(CScriptContext& context) const override {
    // The class is found by name in the module, then its public method by name, and the method is
    // invoked on object_ with no arguments.
    const CMetaClass* metaClass = context.GetModule()->FindClass(context.NameAt(className_).c_str());
    const CMetaFunction* function = metaClass->FindPublicMethod(context.NameAt(method_));
    return function->Invoke(context, object_, metaClass, function, 0, nullptr);
  }

 private:
  int32_t className_;
  int32_t method_;
  IScriptObject* object_;
};

// Runs a block with a bound value, as a catch block is run.
class InvokeBlock final : public CMetaObject {
 public:
  InvokeBlock(BlockPtr block, ExprPtr value) : block_(std::move(block)), value_(std::move(value)) {}
  NodeValue Execute(CScriptContext& context) const override {
    // The value is computed first and then handed to the block, as a caught value is bound for a
    // catch block.
    return block_->Invoke(context, value_->Execute(context));
  }

 private:
  BlockPtr block_;
  ExprPtr value_;
};

// Counts its own destruction, to see a tree die with its module.
class Mortal final : public CMetaObject {
 public:
  explicit Mortal(int* destroyed) : destroyed_(destroyed) {}
  ~Mortal() override { ++*destroyed_; }
  NodeValue Execute(CScriptContext&) const override { return NullValue(); }

 private:
  int* destroyed_;
};

// A value fixed by the test, such as an object made outside the page.
class Given final : public CMetaExpr {
 public:
  // Keeps its own copy of the value and gives it back on every execution.
  explicit Given(const _vm_data& value) : value_(value) {}
  NodeValue Execute(CScriptContext&) const override { return value_; }

 private:
  VmDataImpl value_;
};

// Parameters as (name, default) pairs; a null default means none.
struct Params {
  std::vector<std::pair<const char*, ExprPtr>> list;
  // Rvalue-qualified so calls chain on a temporary, as Params{}.Add("n"); a null init means the
  // parameter has no default.
  Params&& Add(const char* name, ExprPtr init = nullptr) && {
    list.emplace_back(name, std::move(init));
    return std::move(*this);
  }
};

// Helpers to gather nodes, since initializer lists cannot hold move-only values.
template <class... Nodes>
std::vector<NodePtr> Stmts(Nodes&&... nodes) {
  std::vector<NodePtr> list;
  (list.push_back(NodePtr(std::forward<Nodes>(nodes))), ...);
  return list;
}
template <class... Exprs>
std::vector<ExprPtr> Args(Exprs&&... exprs) {
  std::vector<ExprPtr> list;
  (list.push_back(ExprPtr(std::forward<Exprs>(exprs))), ...);
  return list;
}

// One case of a select: its value and its statements.
struct CaseSpec {
  ExprPtr value;
  std::vector<NodePtr> body;
};
template <class... Specs>
std::vector<CaseSpec> Cases(Specs&&... cases) {
  std::vector<CaseSpec> list;
  (list.push_back(std::forward<Specs>(cases)), ...);
  return list;
}

// The builder: names go into the module's string table once each.
class TreeBuilder {
 public:
  // Each builder makes its own module; holder gives a counted reference that can outlive the
  // builder.
  TreeBuilder() : module_(new CMetaModule) {}

  CMetaModule* module() { return module_.get(); }
  sobject<CMetaModule> holder() { return module_; }

  // Each name is appended to the module's string table once: the first Name("i") stores the index
  // AppendString returns, and every later Name("i") gives that same index back.
  int32_t Name(const char* text) {
    auto found = names_.find(text);
    if (found != names_.end()) return found->second;
    int32_t index = module_->AppendString(text);
    names_.emplace(text, index);
    return index;
  }

  // Constants and variables.
  ExprPtr Lit(const _vm_data& v) {
    auto node = std::make_unique<CMetaExprLiteral>();
    node->SetValue(v);
    return node;
  }
  ExprPtr Int(int32_t v) { return Lit(VmInt(v)); }
  ExprPtr Long(int64_t v) { return Lit(VmLong(v)); }
  ExprPtr Double(double v) { return Lit(VmDouble(v)); }
  ExprPtr Bool(bool v) { return Lit(VmBool(v)); }
  ExprPtr Char(int8_t v) { return Lit(VmChar(v)); }
  ExprPtr Null() { return Lit(VmNull()); }
  // This and Super are object literals whose payloads are the kThis and kSuper markers.
  ExprPtr This() { return Lit(MakeVm(VT_OBJECT, CMetaExprLiteral::kThis)); }
  ExprPtr Super() { return Lit(MakeVm(VT_OBJECT, CMetaExprLiteral::kSuper)); }
  // The node stores the text's string-table index, not the text itself.
  ExprPtr Str(const char* text) {
    auto node = std::make_unique<CMetaExprString>();
    node->SetName(Name(text));
    return node;
  }
  ExprPtr Var(const char* name) {
    auto node = std::make_unique<CMetaExprLocalVar>();
    node->SetName(Name(name));
    return node;
  }
  ExprPtr Set(const char* name, ExprPtr v) {
    auto node = std::make_unique<CMetaExprAssignLocal>();
    node->SetName(Name(name));
    node->SetValue(std::move(v));
    return node;
  }

  // Operators: comparisons become compare nodes, the rest compute nodes.
  ExprPtr Op(ExprPtr l, ExprPtr r, int32_t code) {
    std::unique_ptr<CMetaExprBinary> node;
    // Codes from OP_LT through OP_NE inclusive make compare nodes, so OP_LT and OP_EQ compare
    // while any other code computes.
    if (code >= OP_LT && code <= OP_NE) {
      node = std::make_unique<CMetaExprCompare>();
    } else {
      node = std::make_unique<CMetaExprCompute>();
    }
    node->SetOperator(code);
    node->SetLeft(std::move(l));
    node->SetRight(std::move(r));
    return node;
  }
  // A unary operator is a binary node with a null left side.
  ExprPtr Unary(int32_t code, ExprPtr r) { return Op(nullptr, std::move(r), code); }
  ExprPtr Question(ExprPtr c, ExprPtr t, ExprPtr f) {
    auto node = std::make_unique<CMetaExprQuestion>();
    node->SetCondition(std::move(c));
    node->SetWhenTrue(std::move(t));
    node->SetWhenFalse(std::move(f));
    return node;
  }
  ExprPtr Cast(int32_t type, ExprPtr v) {
    auto node = std::make_unique<CMetaExprCast>();
    node->SetTargetType(type);
    node->SetValue(std::move(v));
    return node;
  }

  // Properties and elements.
  ExprPtr Prop(ExprPtr object, const char* name) {
    auto node = std::make_unique<CMetaExprGetProp>();
    node->SetObject(std::move(object));
    node->SetName(Name(name));
    return node;
  }
  ExprPtr SetProp(ExprPtr object, const char* name, ExprPtr v) {
    auto node = std::make_unique<CMetaExprSetProp>();
    node->SetObject(std::move(object));
    node->SetName(Name(name));
    node->SetValue(std::move(v));
    return node;
  }
  ExprPtr At(ExprPtr collection, ExprPtr index) {
    auto node = std::make_unique<CMetaExprArrayGet>();
    node->SetCollection(std::move(collection));
    node->SetIndex(std::move(index));
    return node;
  }
  ExprPtr SetAt(ExprPtr collection, ExprPtr index, ExprPtr v) {
    auto node = std::make_unique<CMetaExprArraySet>();
    node->SetCollection(std::move(collection));
    node->SetIndex(std::move(index));
    node->SetValue(std::move(v));
    return node;
  }

  // Calls.
  ExprPtr CallFn(const char* name, std::vector<ExprPtr> args = {}) {
    // Calls a function defined in the module through Function, while CallNative calls a native
    // such as "echo" or "typeof" by name.
    return WithArguments(std::make_unique<CMetaExprModuleCall>(), name, std::move(args));
  }
  ExprPtr CallNative(const char* name, std::vector<ExprPtr> args = {}) {
    return WithArguments(std::make_unique<CMetaExprCall>(), name, std::move(args));
  }
  ExprPtr CallOn(ExprPtr target, const char* method, std::vector<ExprPtr> args = {}) {
    auto node = std::make_unique<CMetaExprObjectCall>();
    node->SetTarget(std::move(target));
    return WithArguments(std::move(node), method, std::move(args));
  }
  ExprPtr New(const char* className, std::vector<ExprPtr> args = {}) {
    // The class name goes first, as a string literal, ahead of the caller's arguments to the
    // native "new".
    args.insert(args.begin(), Str(className));
    return CallNative("new", std::move(args));
  }

  // Statements. Page output goes through the native "echo", as page text does.
  NodePtr EchoOf(ExprPtr v) { return CallNative("echo", Args(std::move(v))); }
  // Echoes a string literal, the same path as page text.
  NodePtr Say(const char* text) { return EchoOf(Str(text)); }
  NodePtr Halt() { return std::make_unique<CMetaExprHalt>(); }
  NodePtr Break() { return std::make_unique<CMetaBreak>(); }
  NodePtr Continue() { return std::make_unique<CMetaContinue>(); }
  NodePtr Throw(ExprPtr v = nullptr) {
    auto node = std::make_unique<CMetaThrow>();
    node->SetValue(std::move(v));
    return node;
  }
  NodePtr Return(ExprPtr v = nullptr) {
    auto node = std::make_unique<CMetaReturn>();
    node->SetValue(std::move(v));
    return node;
  }
  // A null init gives a declaration with no initialiser.
  std::unique_ptr<CMetaVar> Decl(const char* name, ExprPtr init = nullptr) {
    auto var = std::make_unique<CMetaVar>();
    var->SetName(Name(name));
    var->SetInitializer(std::move(init));
    return var;
  }
  // Statements are moved into a new frame in the order given.
  BlockPtr Block(std::vector<NodePtr> statements) {
    auto frame = std::make_unique<CMetaFrame>();
    for (NodePtr& s : statements) frame->AddStatement(std::move(s));
    return frame;
  }
  // An if always has an else part, empty when the source has none.
  NodePtr If(ExprPtr c, std::vector<NodePtr> then, std::vector<NodePtr> otherwise = {}) {
    auto node = std::make_unique<CMetaIf>();
    node->SetCondition(std::move(c));
    node->SetThenBlock(Block(std::move(then)));
    // The else part is built even from an empty list, so an if never lacks one.
    node->SetElse(Else(std::move(otherwise)));
    return node;
  }
  NodePtr For(ExprPtr init, ExprPtr c, ExprPtr step, std::vector<NodePtr> body) {
    auto node = std::make_unique<CMetaFor>();
    node->SetInitializer(std::move(init));
    node->SetCondition(std::move(c));
    node->SetStep(std::move(step));
    node->SetBody(Block(std::move(body)));
    return node;
  }
  // While tests before each body; DoWhen below passes true to test after it.
  NodePtr While(ExprPtr c, std::vector<NodePtr> body) { return Loop(false, std::move(c), std::move(body)); }
  NodePtr DoWhen(std::vector<NodePtr> body, ExprPtr c) { return Loop(true, std::move(c), std::move(body)); }
  NodePtr Each(const char* name, ExprPtr collection, std::vector<NodePtr> body) {
    auto node = std::make_unique<CMetaEach>();
    node->SetName(Name(name));
    node->SetCollection(std::move(collection));
    node->SetBody(Block(std::move(body)));
    return node;
  }
  // A catch that names a variable gets its declaration first, as the parser puts it.
  NodePtr Try(std::vector<NodePtr> guarded, const char* name, std::vector<NodePtr> handler) {
    auto node = std::make_unique<CMetaTry>();
    node->SetBlock(Block(std::move(guarded)));
    // The catch variable's declaration goes in front of the handler; with a null name nothing is
    // added and the node's name is -1.
    if (name) handler.insert(handler.begin(), Decl(name));
    node->SetCatchBlock(Block(std::move(handler)));
    node->SetName(name ? Name(name) : -1);
    return node;
  }
  NodePtr Select(ExprPtr subject, std::vector<CaseSpec> cases, std::vector<NodePtr>* otherwise = nullptr) {
    auto node = std::make_unique<CMetaSelect>();
    node->SetSubject(std::move(subject));
    for (CaseSpec& spec : cases) {
      auto entry = std::make_unique<CMetaCase>();
      entry->SetValue(std::move(spec.value));
      entry->SetBlock(Block(std::move(spec.body)));
      node->AddCase(std::move(entry));
    }
    // A select gets an else only when otherwise is given, and the caller's statements are moved
    // out of it.
    if (otherwise) node->SetElse(Else(std::move(*otherwise)));
    return node;
  }
  NodePtr Using(ExprPtr v, std::vector<NodePtr> body) {
    auto node = std::make_unique<CMetaUsing>();
    node->SetExpression(std::move(v));
    node->SetBlock(Block(std::move(body)));
    return node;
  }

  // Module parts.
  void Main(std::vector<NodePtr> statements) { module_->SetMainFrame(Block(std::move(statements))); }
  // Stored in the module's function map under its name, so a second function of the same name
  // replaces the first; the pointer returned stays owned by the module.
  CMetaFunction* Function(const char* name, Params params, std::vector<NodePtr> body) {
    auto function = MakeFunction(name, std::move(params), std::move(body));
    CMetaFunction* raw = function.get();
    module_->Functions()[sstring(name)] = std::move(function);
    return raw;
  }
  // parent may be null for a root class.
  CMetaClass* Class(const char* name, const char* parent = nullptr) {
    // A class with no parent gets no SetParent call at all.
    auto metaClass = std::make_unique<CMetaClass>();
    metaClass->SetName(Name(name));
    if (parent) metaClass->SetParent(Name(parent));
    CMetaClass* raw = metaClass.get();
    module_->Classes()[sstring(name)] = std::move(metaClass);
    return raw;
  }
  // The declaration goes into the public or private variable map, keyed by name.
  void Member(CMetaClass* c, bool isPublic, const char* name, ExprPtr init = nullptr) {
    (isPublic ? c->PublicVars() : c->PrivateVars())[sstring(name)] = Decl(name, std::move(init));
  }
  // Methods are built like module functions but stored in the class's public or private method
  // map.
  void Method(CMetaClass* c, bool isPublic, const char* name, Params params, std::vector<NodePtr> body) {
    (isPublic ? c->PublicMethods() : c->PrivateMethods())[sstring(name)] =
        MakeFunction(name, std::move(params), std::move(body));
  }

 private:
  // A template so one helper fills the different call node types, each of which takes a name and
  // arguments.
  template <class Node>
  ExprPtr WithArguments(std::unique_ptr<Node> node, const char* name, std::vector<ExprPtr> args) {
    node->SetName(Name(name));
    for (ExprPtr& arg : args) node->AddArgument(std::move(arg));
    return node;
  }
  std::unique_ptr<CMetaElse> Else(std::vector<NodePtr> statements) {
    auto node = std::make_unique<CMetaElse>();
    node->SetBlock(Block(std::move(statements)));
    return node;
  }
  // Both loop forms share one node type; postTest picks whether the condition is tested after the
  // body.
  NodePtr Loop(bool postTest, ExprPtr c, std::vector<NodePtr> body) {
    auto node = std::make_unique<CMetaWhile>();
    node->SetPostTest(postTest);
    node->SetCondition(std::move(c));
    node->SetBody(Block(std::move(body)));
    return node;
  }
  std::unique_ptr<CMetaFunction> MakeFunction(const char* name, Params params, std::vector<NodePtr> body) {
    auto function = std::make_unique<CMetaFunction>();
    function->SetName(Name(name));
    // Each parameter becomes a declaration, with its default as the initialiser.
    for (auto& [param, init] : params.list) function->AddParameter(Decl(param, std::move(init)));
    function->SetBody(Block(std::move(body)));
    return function;
  }

  sobject<CMetaModule> module_;
  // Maps each text already added to its string-table index, for Name.
  std::map<std::string, int32_t> names_;
};

// The engine's natives and "stringbuffer", without any class library.
inline const ScriptRegistry* BuiltinRegistry() {
  // Built once, on the first call, and the same registry is returned every time after.
  static const ScriptRegistry* registry = [] {
    auto* made = new ScriptRegistry;
    RegisterBuiltins(*made, LibraryRoots{});
    return made;
  }();
  return registry;
}

// The outcome of one run.
struct RunResult {
  int32_t result;
  std::string output;
  std::string error;
};

// The default argument is evaluated on each call, and each time it gives the one shared registry.
inline RunResult RunModule(CMetaModule* module, const ScriptRegistry* registry = BuiltinRegistry()) {
  sstring output;
  // Output and error each get a fresh text object for the run to write into.
  output.AssignPointer(NewTextObject(nullptr));
  sstring error;
  error.AssignPointer(NewTextObject(nullptr));
  CScriptContext context(registry);
  int32_t result = context.Execute(module->Handle(), output.get(), error.get());
  // The texts are copied out while the sstrings still hold them.
  return {result, TextOf(output.get()), TextOf(error.get())};
}

}  // namespace testtree
