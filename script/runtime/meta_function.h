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
class FlatBody;
class FlatMethodBody;
struct FlatExpr;
class _UserObject;
class CMetaModule;
enum class LinkedExit : int32_t;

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

  // The link pass notes the parameters' name numbers in module when every parameter is
  // present and no two share a name: a linked call of the module that passes them all
  // then pushes the arguments as the new frame's variables without a search.
  void LinkParameters(const CMetaModule& module);
  // The count of parameters a linked call pushes by LinkParameters' numbers, or -1.
  int32_t LinkedParameterCount() const { return linkedCount_; }
  // Invoke for a linked module call of the running module that passes at least
  // LinkedParameterCount() arguments and no more than FixedArguments holds: evaluates
  // them in the caller's frame, then runs without method context or defaults.
  NodeValue InvokeLinked(CScriptContext& context, const OwnedNodeList<CMetaExpr>& arguments) const;
  // Invoke for a method of the running linked module called on instance at its own
  // level, whose class at the method's level is metaClass.
  NodeValue InvokeMethod(CScriptContext& context, _UserObject* instance, const CMetaClass* metaClass, int32_t argc,
                         const _vm_data* argv) const;
  // InvokeMethod for a call statement, whose value goes (method_entry.h, inline).
  void RunMethod(CScriptContext& context, _UserObject* instance, const CMetaClass* metaClass, int32_t argc,
                 const _vm_data* argv) const;
  // InvokeLinked once the arguments are evaluated: argc of them, at least
  // LinkedParameterCount().
  NodeValue CallLinked(CScriptContext& context, int32_t argc, const _vm_data* argv) const;
  // The pre-decoded form's operation for a linked module call: evaluates call's
  // arguments and runs call.callee, with the call machinery inline.
  static NodeValue CallFlat(const FlatExpr& call, CScriptContext& context);
  // CallFlat for a call of a function with one linked parameter whose one argument is
  // an own variable under an int constant with operator code.
  using FlatCall = NodeValue (*)(const FlatExpr& call, CScriptContext& context);
  static FlatCall CallWithOwnWithIntFor(int32_t code);
  // The link pass pre-decodes the body, run when a linked run of module calls the
  // function: a method's that declares nothing as a FlatMethodBody (InvokeMethod runs
  // it), any other as a FlatBody. Runs after the body is linked.
  void LinkFlat(const CMetaModule& module, bool method);

 private:
  bool PushesArguments(const CScriptContext& context, int32_t argc) const;
  // kPlain: the arguments hold no reference.
  template <bool kPlain>
  void PushParameters(CScriptContext& context, const _vm_data* argv) const;
  template <bool kPlain>
  [[gnu::noinline]] void PushEachParameter(CScriptContext& context, const _vm_data* argv) const;
  // RunMethod's ends of a body, out of its way: a linked exit other than return (true
  // when it returned after all), what the body threw (inside the catch), and a flow
  // left pending.
  [[gnu::noinline]] static bool BodyEnded(LinkedExit exit, CScriptContext& context, NodeValue& result);
  [[gnu::cold, gnu::noinline]] static void BodyEscaped(CScriptContext& context, NodeValue& result);
  [[gnu::noinline]] static void TakeBodyFlow(CScriptContext& context, NodeValue& result);
  [[gnu::cold, gnu::noinline]] NodeValue InvokePaused(CScriptContext& context, IScriptObject* object,
                                                      const CMetaClass* metaClass, const CMetaFunction* function,
                                                      int32_t argc, const _vm_data* argv,
                                                      _UserObject* instance) const;
  template <int32_t kCode>
  static NodeValue CallWithOwnWithInt(const FlatExpr& call, CScriptContext& context);
  // CallLinked, inline; kPlain: the arguments hold no reference.
  template <bool kPlain>
  NodeValue Call(CScriptContext& context, int32_t argc, const _vm_data* argv) const;
  // Call with the depth check, the frame and the body around push, which pushes the
  // parameters.
  enum class Run;
  template <Run kRun, class Push>
  NodeValue Enter(CScriptContext& context, Push push) const;
  // Call<true> for one int argument.
  [[gnu::noinline]] NodeValue CallWithInt(CScriptContext& context, int32_t value) const;
  // Which call runs a body: any (Invoke), a linked one of the module the body was linked
  // in (Call), such a one past the leading guard (CallWithOwnWithInt), or a method's from
  // InvokeMethod on self, which runs the form made for methods.
  enum class Run { kAny, kFlatModule, kPastGuard, kMethod };
  // Runs the body in the call's frame and gives what it returned.
  template <Run kRun>
  NodeValue RunBody(CScriptContext& context, const _UserObject* self = nullptr) const;

  int32_t name_ = -1;
  OwnedNodeList<CMetaVar> parameters_;
  std::unique_ptr<CMetaFrame> body_;
  const CMetaModule* linkedModule_ = nullptr;  // null unless the parameters are linked
  std::vector<int32_t> parameterNames_;
  int32_t linkedCount_ = -1;  // parameterNames_'s size, or -1 while they are not linked
  int32_t firstParameterName_ = -1;  // parameterNames_'s first, read without the vector
  const CMetaModule* flatModule_ = nullptr;  // the module flat_ or flatMethod_ was made in
  std::unique_ptr<FlatBody> flat_;
  // The one-int arguments flat_ returns at once (FlatBody::LeadingGuard) are those
  // guardLow_ + [0, guardSpan_]; guardLow_ lies beyond every int when there are none.
  int64_t guardLow_ = kNoGuard;
  uint64_t guardSpan_ = 0;
  bool guardPasses_ = false;  // for the other ints the guard does nothing
  static constexpr int64_t kNoGuard = int64_t{1} << 40;
  std::unique_ptr<FlatMethodBody> flatMethod_;
  // The module when flatMethod_ and the parameters were both linked in it: RunMethod's
  // one test of the running module.
  const CMetaModule* methodModule_ = nullptr;
};
