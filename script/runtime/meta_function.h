// A module function or a method: parameters with defaults and a body.
#pragma once

#include <memory>
#include <vector>

#include "common/script_object.h"
#include "script/runtime/inline_list.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/meta_var.h"

class CMetaClass;
struct LoweredFunction;
class ScriptFrame;
class _UserObject;

class CMetaFunction final : public CMetaObject {
 public:
  CMetaFunction();
  ~CMetaFunction() override;
  int32_t GetMetaType() const override { return MT_FUNCTION; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Functions run through Invoke only.
  NodeValue Execute(CScriptContext&) const override { return NullValue(); }
  // Runs the body in a frame of its own with object, class and function as its method
  // context; gives the returned value or null. Missing arguments take their defaults.
  // A caller that knows object to be a script-class instance or view passes it as
  // instance as well, which spares the frame finding that out again.
  NodeValue Invoke(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                    const CMetaFunction* function, int32_t argc, const _vm_data* argv,
                    _UserObject* instance = nullptr) const;

  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  const OwnedNodeList<CMetaVar>& GetParameters() const { return parameters_; }
  void AddParameter(std::unique_ptr<CMetaVar> parameter) { parameters_.Append(parameter.release()); }
  const CMetaFrame* GetBody() const { return body_.get(); }
  void SetBody(std::unique_ptr<CMetaFrame> body) { body_ = std::move(body); }
  // The body's executable form (lowered_code.h), run by calls of its module's runs.
  void SetLowered(const LoweredFunction* lowered) { lowered_ = lowered; }
  const LoweredFunction* GetLowered() const { return lowered_; }
  // True when a call by context runs the executable form (inline in lowered_call.h).
  inline bool RunsLowered(const CScriptContext& context) const;
  // Invoke for a call that runs the executable form (RunsLowered), inline in
  // lowered_call.h for the operations that call; held false tells that no argument
  // holds a reference.
  inline NodeValue CallLowered(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                               _UserObject* instance, int32_t argc, const _vm_data* argv, bool held = true) const;
  // CallLowered for a function whose parameters are all there and distinct
  // (LoweredFunction::pushes), with the arguments already in the variable stack's
  // slots from first on, unnamed (VariableStack::PushUnnamed), one per parameter;
  // kCount, when known, is the count of parameters. kPasses: a throw that leaves the
  // body stays pending and the value is of type VT_NONE (call_exit::PassBodyFlow).
  template <int32_t kCount = -1, bool kPasses = false>
  inline NodeValue EnterLowered(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                                _UserObject* instance, int32_t first) const;

 private:
  // EnterLowered once no flow is pending.
  template <int32_t kCount = -1, bool kPasses = false>
  inline NodeValue EnterNamed(CScriptContext& context, IScriptObject* object, const CMetaClass* metaClass,
                              _UserObject* instance, int32_t first) const;
  // A call made while a flow is pending holds the flow aside until it is over.
  [[gnu::cold, gnu::noinline]] NodeValue InvokePaused(CScriptContext& context, IScriptObject* object,
                                                      const CMetaClass* metaClass, const CMetaFunction* function,
                                                      int32_t argc, const _vm_data* argv,
                                                      _UserObject* instance) const;
  // EnterLowered for a call made while a flow is pending: the arguments leave the
  // stack for Invoke, which holds the flow aside.
  [[gnu::cold, gnu::noinline]] NodeValue EnterPaused(CScriptContext& context, IScriptObject* object,
                                                     const CMetaClass* metaClass, _UserObject* instance,
                                                     int32_t first) const;
  // CallLowered for parameters declared one by one, each the argument, else its
  // default run in the call's frame.
  [[gnu::noinline]] NodeValue CallDeclaring(CScriptContext& context, IScriptObject* object,
                                            const CMetaClass* metaClass, _UserObject* instance, int32_t argc,
                                            const _vm_data* argv) const;
  // Each parameter a variable of frame: the argument, else its default run in frame.
  void DeclareParameters(ScriptFrame& frame, CScriptContext& context, int32_t argc, const _vm_data* argv) const;
  // Runs the body on the tree in the call's frame.
  NodeValue RunTree(CScriptContext& context, ScriptFrame& frame, int32_t argc, const _vm_data* argv) const;

  int32_t name_ = -1;
  const LoweredFunction* lowered_ = nullptr;
  OwnedNodeList<CMetaVar> parameters_;
  std::unique_ptr<CMetaFrame> body_;
};
