// Builds node trees by hand for the runtime tests, with the few statement and
// expression nodes they need in their simplest form.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/script_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/meta_var.h"
#include "script/runtime/operators.h"
#include "script/runtime/registry.h"
#include "script/runtime/script_context.h"

namespace testtree {

using ExprPtr = std::unique_ptr<CMetaExpr>;
using NodePtr = std::unique_ptr<CMetaObject>;

class Literal final : public CMetaExpr {
 public:
  explicit Literal(const _vm_data& v) : value_(v) {}
  VmDataImpl Execute(CScriptContext&) const override { return value_; }

 private:
  VmDataImpl value_;
};

// A text constant of the module's table.
class Text final : public CMetaExpr {
 public:
  explicit Text(int32_t index) : index_(index) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    return VmDataImpl(VmString(context.NameAt(index_).get()));
  }

 private:
  int32_t index_;
};

// A variable read: frames innermost first, then the predefined objects, else null.
class ReadVar final : public CMetaExpr {
 public:
  explicit ReadVar(int32_t name) : name_(name) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    const char* name = context.NameAt(name_).c_str();
    for (int32_t i = context.GetFrameCount() - 1; i >= 0; --i) {
      if (const VmDataImpl* value = context.GetFrame(i)->FindVar(name)) return *value;
    }
    IScriptObject* object = nullptr;
    if (context.GetRegistry() && context.GetRegistry()->FindObject(name, &object)) {
      return VmDataImpl(VmObject(object));
    }
    return NullValue();
  }

 private:
  int32_t name_;
};

// An assignment to the nearest frame that has the variable.
class Assign final : public CMetaExpr {
 public:
  Assign(int32_t name, ExprPtr value) : name_(name), value_(std::move(value)) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    VmDataImpl value = value_->Execute(context);
    const sstring& name = context.NameAt(name_);
    for (int32_t i = context.GetFrameCount() - 1; i >= 0; --i) {
      if (SetFrameVar(*context.GetFrame(i), name, value)) break;
    }
    return NullValue();
  }

 private:
  int32_t name_;
  ExprPtr value_;
};

class Compute final : public CMetaExpr {
 public:
  Compute(ExprPtr left, ExprPtr right, int32_t code)
      : left_(std::move(left)), right_(std::move(right)), code_(code) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    VmDataImpl left = left_->Execute(context);
    VmDataImpl right = right_->Execute(context);
    return EvaluateOperator(left, right, code_);
  }

 private:
  ExprPtr left_;
  ExprPtr right_;
  int32_t code_;
};

// Echoes the text form of each value.
class Echo final : public CMetaObject {
 public:
  explicit Echo(ExprPtr value) : value_(std::move(value)) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    VmDataImpl value = value_->Execute(context);
    sstring text = ToString(value);
    context.Echo(text.get());
    return NullValue();
  }

 private:
  ExprPtr value_;
};

// Calls a module function by name with plain arguments.
class Call final : public CMetaExpr {
 public:
  Call(int32_t name, std::vector<ExprPtr> args) : name_(name), args_(std::move(args)) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    const CMetaFunction* function = context.GetModule()->FindFunction(context.NameAt(name_).c_str());
    if (!function) ThrowError("no such function");
    std::vector<VmDataImpl> values;
    for (const ExprPtr& arg : args_) values.push_back(arg->Execute(context));
    static_assert(sizeof(VmDataImpl) == sizeof(_vm_data));
    return function->Invoke(context, nullptr, nullptr, function, static_cast<int32_t>(values.size()),
                            values.empty() ? nullptr : values.data());
  }

 private:
  int32_t name_;
  std::vector<ExprPtr> args_;
};

// Calls a registered native function with plain arguments; null when none is registered.
class NativeCall final : public CMetaExpr {
 public:
  NativeCall(int32_t name, std::vector<ExprPtr> args) : name_(name), args_(std::move(args)) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    NativeFunction function = nullptr;
    const ScriptRegistry* registry = context.GetRegistry();
    if (!registry || !registry->FindNative(context.NameAt(name_).c_str(), &function) || !function) {
      return NullValue();
    }
    std::vector<VmDataImpl> values;
    for (const ExprPtr& arg : args_) values.push_back(arg->Execute(context));
    _vm_data out = VmNull();
    return VmDataImpl(*function(&out, &context, static_cast<int32_t>(values.size()),
                                values.empty() ? nullptr : values.data()));
  }

 private:
  int32_t name_;
  std::vector<ExprPtr> args_;
};

// Throws a control flow of a kind, carrying a value when one is given.
class Flow final : public CMetaObject {
 public:
  Flow(int32_t kind, ExprPtr value) : kind_(kind), value_(std::move(value)) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    if (kind_ == CF_HALT) context.Halt();
    VmDataImpl value = value_ ? value_->Execute(context) : NullValue();
    throw CControlFlow(kind_, value);
  }

 private:
  int32_t kind_;
  ExprPtr value_;
};

// Throws something that is neither a script object nor a control flow.
class ThrowForeign final : public CMetaObject {
 public:
  VmDataImpl Execute(CScriptContext&) const override { throw 42; }
};

// Records the innermost frame's method context, to see what blocks take over.
class SeeMethodContext final : public CMetaObject {
 public:
  explicit SeeMethodContext(const CMetaFunction** seen) : seen_(seen) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    *seen_ = context.InnermostFrame()->GetFunction();
    return NullValue();
  }

 private:
  const CMetaFunction** seen_;
};

// Calls a method of a class of the module on an object, as an instance would.
class CallMethod final : public CMetaObject {
 public:
  CallMethod(int32_t className, int32_t method, IScriptObject* object)
      : className_(className), method_(method), object_(object) {}
  VmDataImpl Execute(CScriptContext& context) const override {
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
  InvokeBlock(std::unique_ptr<CMetaFrame> block, ExprPtr value)
      : block_(std::move(block)), value_(std::move(value)) {}
  VmDataImpl Execute(CScriptContext& context) const override {
    return block_->Invoke(context, value_->Execute(context));
  }

 private:
  std::unique_ptr<CMetaFrame> block_;
  ExprPtr value_;
};

// Counts its own destruction, to see a tree die with its module.
class Mortal final : public CMetaObject {
 public:
  explicit Mortal(int* destroyed) : destroyed_(destroyed) {}
  ~Mortal() override { ++*destroyed_; }
  VmDataImpl Execute(CScriptContext&) const override { return NullValue(); }

 private:
  int* destroyed_;
};

// Parameters as (name, default) pairs; a null default means none.
struct Params {
  std::vector<std::pair<const char*, ExprPtr>> list;
  Params&& Add(const char* name, ExprPtr init = nullptr) && {
    list.emplace_back(name, std::move(init));
    return std::move(*this);
  }
};

// The builder: names go into the module's string table once each.
class TreeBuilder {
 public:
  TreeBuilder() : module_(new CMetaModule) {}

  CMetaModule* module() { return module_.get(); }
  sobject<CMetaModule> holder() { return module_; }

  int32_t Name(const char* text) {
    auto found = names_.find(text);
    if (found != names_.end()) return found->second;
    int32_t index = module_->AppendString(text);
    names_.emplace(text, index);
    return index;
  }

  ExprPtr Int(int32_t v) { return std::make_unique<Literal>(VmInt(v)); }
  ExprPtr Null() { return std::make_unique<Literal>(VmNull()); }
  ExprPtr Str(const char* text) { return std::make_unique<Text>(Name(text)); }
  ExprPtr Var(const char* name) { return std::make_unique<ReadVar>(Name(name)); }
  ExprPtr Set(const char* name, ExprPtr v) { return std::make_unique<Assign>(Name(name), std::move(v)); }
  ExprPtr Op(ExprPtr l, ExprPtr r, int32_t code) {
    return std::make_unique<Compute>(std::move(l), std::move(r), code);
  }
  ExprPtr CallFn(const char* name, std::vector<ExprPtr> args = {}) {
    return std::make_unique<Call>(Name(name), std::move(args));
  }
  ExprPtr CallNative(const char* name, std::vector<ExprPtr> args = {}) {
    return std::make_unique<NativeCall>(Name(name), std::move(args));
  }
  NodePtr EchoOf(ExprPtr v) { return std::make_unique<Echo>(std::move(v)); }
  NodePtr Say(const char* text) { return EchoOf(Str(text)); }
  NodePtr Halt() { return std::make_unique<Flow>(CF_HALT, nullptr); }
  NodePtr Throw(ExprPtr v) { return std::make_unique<Flow>(CF_THROW, std::move(v)); }
  NodePtr Return(ExprPtr v) { return std::make_unique<Flow>(CF_RETURN, std::move(v)); }
  NodePtr Break() { return std::make_unique<Flow>(CF_BREAK, nullptr); }

  std::unique_ptr<CMetaVar> Decl(const char* name, ExprPtr init = nullptr) {
    auto var = std::make_unique<CMetaVar>();
    var->SetName(Name(name));
    var->SetInitializer(std::move(init));
    return var;
  }

  std::unique_ptr<CMetaFrame> Block(std::vector<NodePtr> statements) {
    auto frame = std::make_unique<CMetaFrame>();
    for (NodePtr& s : statements) frame->AddStatement(std::move(s));
    return frame;
  }

  void Main(std::vector<NodePtr> statements) { module_->SetMainFrame(Block(std::move(statements))); }

  CMetaFunction* Function(const char* name, Params params, std::vector<NodePtr> body) {
    auto function = std::make_unique<CMetaFunction>();
    function->SetName(Name(name));
    for (auto& [param, init] : params.list) function->AddParameter(Decl(param, std::move(init)));
    function->SetBody(Block(std::move(body)));
    CMetaFunction* raw = function.get();
    module_->Functions()[sstring(name)] = std::move(function);
    return raw;
  }

 private:
  sobject<CMetaModule> module_;
  std::map<std::string, int32_t> names_;
};

// Helpers to gather statements, since initializer lists cannot hold move-only values.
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

// The outcome of one run.
struct RunResult {
  int32_t result;
  std::string output;
  std::string error;
};

inline RunResult RunModule(CMetaModule* module, const ScriptRegistry* registry = nullptr) {
  sstring output;
  output.AssignPointer(sstring::NewStringObject());
  sstring error;
  error.AssignPointer(sstring::NewStringObject());
  CScriptContext context(registry);
  int32_t result = context.Execute(module->Handle(), output.get(), error.get());
  return {result, TextOf(output.get()), TextOf(error.get())};
}

}  // namespace testtree
