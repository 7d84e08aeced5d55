// The state of one compilation or one run: the module, the frame stack, the
// output buffer and the recorded call stack. Nothing is shared between contexts.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "common/always_inline.h"
#include "common/counted.h"
#include "common/script_exception.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/inline_list.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/node_value.h"
#include "script/runtime/registry_cache.h"
#include "script/runtime/page_memory_bound.h"
#include "script/runtime/run_time_limit.h"
#include "common/contracts/script_engine.h"
#include "common/contracts/script_output.h"
#include "script/runtime/script_frame.h"
#include "script/runtime/string_buffer.h"
#include "script/runtime/variable_stack.h"

class ScriptRegistry;
struct HeldSubject;

class CScriptContext final : public ScriptCounted<IScriptEngine> {
 public:
  // The page compiler, given by the engine that links it in; without one,
  // Compile gives null.
  using CompileDriver = IScriptUnknown* (*)(CScriptContext& context, IScriptString* source);

  // Names that no frame declares are looked up among the registry's objects.
  explicit CScriptContext(const ScriptRegistry* registry = nullptr, CompileDriver compiler = nullptr);
  ~CScriptContext() override;

  const char* GetTypeName() override { return "ScriptEngine"; }
  int32_t IsObject() override { return 0; }
  int32_t IsUserObject() override { return 0; }
  int32_t IsCollection() override { return 0; }
  int32_t IsEnumable() override { return 0; }
  IScriptUnknown* Compile(IScriptString* source) override;
  int32_t Execute(IScriptUnknown* module, IScriptString* output, IScriptString* error) override;
  // The run's output goes to pieces when it ends, in place of an output string.
  void SetOutputPieces(IScriptOutput* pieces) { outputPieces_ = pieces; }
  void Echo(IScriptString* text) override;
  // The bytes of a text that no string object holds.
  void EchoText(std::string_view text);
  void ClearEcho() override { output_->Clear(); }
  [[noreturn]] void Halt() override;
  int32_t Reserved1() override { return 0; }
  int32_t Reserved2() override { return 0; }

  CMetaModule* GetModule() const { return module_; }
  const ScriptRegistry* GetRegistry() const { return registry_; }
  // The registry's object or native of a module text's name, asked once per run.
  bool FindPredefined(const char* name, IScriptObject** object, int32_t* runSlot) const {
    return registryCache_.FindObject(registry_, name, object, runSlot);
  }
  // The library object a bare name (a name number) gives this run, as the lowered
  // calls keep it (RegistryCache::Library); null when none is kept.
  const RegistryCache::Library* FindLibrary(int32_t name) const { return registryCache_.FindLibrary(name); }
  const RegistryCache::Library* KeepLibrary(int32_t name, IScriptObject* object, const IScriptMethods* methods) {
    return registryCache_.KeepLibrary(name, object, methods);
  }
  bool FindNative(const char* name, NativeFunction* function) const {
    return registryCache_.FindNative(registry_, name, function);
  }
  // The run on this thread, innermost first; null outside every run.
  static CScriptContext* Current();
  // This run's own class object of a registry slot (ScriptRegistry::SetRunObject),
  // made when the run first names it and released when the run ends.
  IScriptObject* RunObject(int32_t slot) {
    if (static_cast<size_t>(slot) < runObjects_.size() && runObjects_[slot]) [[likely]] return runObjects_[slot];
    return MakeRunObject(slot);
  }
  // The module's string at index; "" without a module.
  const sstring& NameAt(int32_t index) const;
  const char* NameText(int32_t index) const { return module_ ? module_->TextAt(index) : ""; }
  // The number that names the text at index (CMetaModule::NameId): variables are
  // kept and found by these numbers. Without a module every name is the empty one.
  int32_t NameId(int32_t index) const { return module_ ? module_->NameId(index) : CMetaModule::kEmptyName; }
  // The number of a text: the module's, or one of this context for a text the
  // module lacks; NameIdOfText gives CMetaModule::kNoName instead of adding one.
  int32_t NameIdOfText(const char* text) const;
  int32_t AddNameOfText(const char* text);
  const char* TextOfName(int32_t name) const;

  // Frames are strictly nested: the one popped is always the innermost.
  void PushFrame(ScriptFrame* frame) {
    frame->below_ = top_;
    frame->belowFirstSlot_ = topFirstSlot_;
    top_ = frame;
    topFirstSlot_ = frame->firstSlot_;
  }
  void PopFrame(ScriptFrame* frame) {
    top_ = frame->below_;
    topFirstSlot_ = frame->belowFirstSlot_;
  }
  int32_t GetFrameCount() const {
    int32_t count = 0;
    for (const ScriptFrame* frame = top_; frame; frame = frame->below_) ++count;
    return count;
  }
  ScriptFrame* InnermostFrame() const { return top_; }
  // The frame depth frames out from the innermost one, or null.
  const ScriptFrame* FrameFromTop(int32_t depth) const {
    const ScriptFrame* frame = top_;
    while (frame && depth-- > 0) frame = frame->below_;
    return frame;
  }
  // The slot of the innermost variable of name (a module string index), searched
  // through every frame; -1 when no frame has it.
  int32_t FindVariable(int32_t name) const { return variables_.Find(NameId(name)); }
  // The slot at a place the executable form found (depth >= 0) in a frame below the
  // innermost two; -1 when the frames are fewer. What it holds is for the caller to check
  // (lowered::faces::SlotOf).
  int32_t SlotAtPlace(const VariablePlace& place) const {
    const ScriptFrame* frame = FrameFromTop(place.depth);
    return frame ? Placed(frame->firstSlot_, place.position) : -1;
  }
  // SlotAtPlace at depth 0 and 1.
  int32_t TopSlot(int32_t position) const { return Placed(topFirstSlot_, position); }
  int32_t BelowTopSlot(int32_t position) const { return Placed(top_->belowFirstSlot_, position); }
  // The innermost variable of name, searched as the tree searches, for a place that does
  // not hold it: the lowering follows every declaration of the function's own frames, so
  // only code it did not see (or a fault of its own) leaves a place so. Counted for tests.
  // In line: a call would cost the operations that read variables a frame of their own.
  VY_ALWAYS_INLINE int32_t MissedPlace(int32_t name) const {
    NoteMissedPlace();
    return variables_.Find(name);
  }
  // Counts a place that missed, as MissedPlace does.
  void NoteMissedPlace() const { ++missedPlaces_; }
  // After a declaration into the innermost frame: the slot of the variable of place.name,
  // at its place unless a variable the lowering did not see stands there. It then stays
  // where the declaration put it, found by name from then on: a variable never moves
  // within its frame, so the places checked where a loop or a call began stay true.
  int32_t KeepAtPlace(const VariablePlace& place) {
    const int32_t slot = topFirstSlot_ + place.position;
    if (variables_.Holds(slot, place.name)) [[likely]] return slot;
    return MissedDeclaration(place.name);
  }
  // The variables of every frame, innermost last.
  VariableStack& Variables() { return variables_; }
  const VariableStack& Variables() const { return variables_; }
  // Where the frame's variables end: at the next frame's first one.
  int32_t SlotEndOf(const ScriptFrame& frame) const {
    if (top_ == &frame) return variables_.GetCount();
    return SlotEndBelowTop(frame);
  }
  // A new variable at the end of the frame's variables.
  void InsertVariable(const ScriptFrame& frame, int32_t name, const _vm_data& value);

  // Counts the script calls (functions and methods) running inside one another. Past
  // kMaxCallDepth a call fails with "call stack overflow" before it runs: endless
  // recursion in a page ends its run instead of the thread's stack. Calls that each
  // hold deeply nested expressions fail the same way once the run has used half of
  // its thread's stack. The depth is compared with the run's call gate, which holds
  // kMaxCallDepth until the run's time limit or memory bound passes and 0 after
  // (RunTimeLimit::CallGate, PageMemoryBound::CallGate), so one compare checks all three.
  static constexpr int32_t kMaxCallDepth = 1000;
  // A call's level: entered before its frame is pushed, left once it is popped.
  VY_ALWAYS_INLINE void EnterCall() {
    const auto stackAt = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (callDepth_ >= callGate_.load(std::memory_order_relaxed) || stackAt < stackFloor_) [[unlikely]] {
      RefuseCall(stackAt);
    }
    ++callDepth_;
  }
  void LeaveCall() { --callDepth_; }
  // EnterCall and LeaveCall by scope.
  class CallLevel {
   public:
    VY_ALWAYS_INLINE explicit CallLevel(CScriptContext& context) : context_(context) { context.EnterCall(); }
    ~CallLevel() { context_.LeaveCall(); }
    CallLevel(const CallLevel&) = delete;
    CallLevel& operator=(const CallLevel&) = delete;

   private:
    CScriptContext& context_;
  };

  // Records the frames once per run; the innermost function an error left decides.
  void DumpCallStack();
  const sstring& GetCallStack() const { return callStack_; }

  // A break, continue, return or throw on its way out of the blocks of one call.
  // Statements raise it instead of throwing a CControlFlow, since unwinding costs
  // far more than the statement; blocks stop at it and the loop, try, function
  // or module that handles its kind takes it. 0 when none is pending.
  int32_t PendingFlow() const { return flowKind_; }
  // Inline: every return raises one and every call takes it.
  void RaiseFlow(int32_t kind, NodeValue value) {
    flowKind_ = kind;
    if (flowError_) [[unlikely]] ForgetError();
    flowValue_ = std::move(value);
  }
  // A break or continue, whose value is of no account: none is made while nothing else
  // is pending (the value then stays none until the loop takes the flow).
  void RaiseJump(int32_t kind) {
    if (flowKind_ || flowError_) [[unlikely]] return RaiseFlow(kind, NodeValue(VmInt(0)));
    flowKind_ = kind;
  }
  // Takes a pending break or continue raised by RaiseJump; false, with nothing done,
  // when the flow carries a value or an error.
  bool TakeJump() {
    if (flowError_ || flowValue_.type != VT_NONE) [[unlikely]] return false;
    flowKind_ = 0;
    return true;
  }
  // Gives the pending value and leaves nothing pending.
  NodeValue TakeFlowValue() {
    flowKind_ = 0;
    if (flowError_) [[unlikely]] ForgetError();
    return std::move(flowValue_);
  }
  // Hands the pending flow to the handlers that catch CControlFlow; an error taken
  // by RaiseError is thrown again as the exception object it was.
  [[noreturn]] void ThrowPendingFlow();
  // Takes the error a "delete" method let out, from inside the handler that caught
  // it: it leaves as a pending throw (or halt), so "try" catches it and an uncaught
  // one fails the run. While another error is leaving, it is traced and dropped:
  // otherLeaving tells of one that a handler had in hand when the "delete" began.
  void RaiseError(const char* where, bool otherLeaving);
  bool PendingError() const { return static_cast<bool>(flowError_); }
  // An operator's error (message) left pending as a throw instead of thrown, where the
  // operation's caller stops at a pending flow: its value is the error object, and what
  // takes it sees it as the thrown error (ThrowPendingFlow throws it so). Thrown as ever
  // while another flow is pending.
  void RaiseOperatorError(const char* message);
  // The pending throw is an operator's error (RaiseOperatorError).
  bool PendingOperatorError() const { return flowError_ && !*flowError_; }
  // Traces and drops the pending flow: an error that came while another was leaving.
  void DropError();

  // Makes the context the thread's current run while it lasts (a run, or a method
  // called outside the run that made its instance), with a stack floor.
  class Entered {
   public:
    explicit Entered(CScriptContext& context);
    ~Entered();
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

   private:
    CScriptContext* previous_;
    RunTimeLimit::CallGate gate_;
    PageMemoryBound::CallGate memoryGate_;
  };
  // Lets a context made for a call outside its run (an instance's method called
  // after its run) run module; the caller keeps module alive.
  void Adopt(CMetaModule* module) {
    // Hosts may register other objects between runs.
    registryCache_.Clear();
    module_ = module;
    lowered_ = UsesLowered(module);
  }
  // True while the run uses the module's executable form (lowered_code.h).
  bool Lowered() const { return lowered_; }
  // The subjects held by the running selects whose staying case is joined with the
  // statements after them, innermost first (lowered_statements.cpp).
  HeldSubject*& HeldSubjects() { return heldSubjects_; }

  // Holds a pending flow aside while a call runs (a "delete" run as a block's
  // variables go), so the call's own blocks do not stop at it.
  class FlowPause {
   public:
    explicit FlowPause(CScriptContext& context) : context_(context), kind_(context.flowKind_) {
      if (!kind_) return;
      error_ = context.flowError_.release();
      value_ = context.TakeFlowValue();
    }
    ~FlowPause() {
      if (kind_) [[unlikely]] Restore();
    }
    FlowPause(const FlowPause&) = delete;
    FlowPause& operator=(const FlowPause&) = delete;

   private:
    // An error raised meanwhile wins over a break, continue or return held aside.
    [[gnu::cold, gnu::noinline]] void Restore();

    CScriptContext& context_;
    int32_t kind_;
    std::exception_ptr* error_ = nullptr;  // owned; set only while a flow is held aside
    NodeValue value_;
  };

 private:
  friend struct TestAccess;  // tests read inner state through it (tests/support)
  int32_t RunGuarded(IScriptUnknown* module, IScriptString* output, IScriptString* error);
  // The run to its end, a halt included; errors leave it.
  int32_t RunToEnd(IScriptUnknown* module, IScriptString* output);
  int32_t Run(IScriptUnknown* module, IScriptString* output);
  void HandOverOutput(IScriptString* output);
  int32_t EndRun(int32_t result);
  void FailWith(IScriptString* error, sstring text);
  void LeakCheck();
  // A call that met the gate or the stack floor: the run's time limit passed, or the
  // calls are too deep; else the call goes on.
  [[gnu::cold, gnu::noinline]] void RefuseCall(uintptr_t stackAt) const;
  // Out of the way of the flows every return raises and takes.
  [[gnu::cold, gnu::noinline]] void ForgetError();
  // Lets go of the run's class objects; a "delete" they run may raise an error.
  void ReleaseRunObjects();
  IScriptObject* MakeRunObject(int32_t slot);
  int32_t SlotEndBelowTop(const ScriptFrame& frame) const;
  [[gnu::cold, gnu::noinline]] int32_t MissedDeclaration(int32_t name);
  // A slot index is never negative: the callers need not test what a search gives.
  static int32_t Placed(int32_t first, int32_t position) {
    if (first < 0 || position < 0) __builtin_unreachable();
    return first + position;
  }
  // False for a module without its executable form, and for every module when
  // VY_PLAIN_TREE is set (to anything but "0"): the plain tree is what the executable
  // form must agree with.
  static bool UsesLowered(const CMetaModule* module);

  CMetaModule* module_ = nullptr;  // no reference: the caller keeps the module alive
  const ScriptRegistry* registry_;
  mutable RegistryCache registryCache_;
  CompileDriver compiler_;
  ScriptFrame* top_ = nullptr;  // the innermost frame; each links to the one below
  // The innermost frame's first slot, kept here since most variable reads are of it.
  int32_t topFirstSlot_ = 0;
  VariableStack variables_;
  std::vector<sstring> extraNames_;  // numbered kFirstExtraName downwards
  sobject<IStringBuffer> output_;
  IScriptOutput* outputPieces_ = nullptr;
  sstring callStack_;
  std::map<int32_t, int32_t> leakRegister_;
  int32_t flowKind_ = 0;
  mutable int32_t missedPlaces_ = 0;  // MissedPlace
  bool lowered_ = false;
  HeldSubject* heldSubjects_ = nullptr;
  NodeValue flowValue_;
  // What RaiseError caught, thrown again as it came; allocated only then, since every
  // return raises and takes a flow.
  std::unique_ptr<std::exception_ptr> flowError_;
  std::vector<IScriptObject*> runObjects_;  // one reference each; sized when first used
  int32_t callDepth_ = 0;
  // Written by the time limit's watchdog thread.
  std::atomic<int32_t> callGate_{kMaxCallDepth};
  uintptr_t stackFloor_ = 0;  // set for the thread of each run
};

// A frame runs for every call and every block with declarations, so its push, pop
// and declarations are inline.
inline ScriptFrame::ScriptFrame(CScriptContext& context)
    : context_(&context), firstSlot_(context.Variables().GetCount()) {
  ScriptFrame* below = context.InnermostFrame();
  context.PushFrame(this);
  if (below) {
    class_ = below->class_;
    function_ = below->function_;
    object_ = below->object_;
    instance_ = below->instance_;
  }
}

inline ScriptFrame::ScriptFrame(CScriptContext& context, const CMetaClass* metaClass,
                                const CMetaFunction* function, IScriptObject* object, _UserObject* instance)
    : class_(metaClass),
      function_(function),
      object_(object),
      instance_(instance ? instance : object ? AsUserObject(object) : nullptr),
      context_(&context),
      firstSlot_(context.Variables().GetCount()) {
  context.PushFrame(this);
}

inline ScriptFrame::ScriptFrame(CScriptContext& context, const CMetaClass* metaClass,
                                const CMetaFunction* function, IScriptObject* object, _UserObject* instance,
                                int32_t first)
    : class_(metaClass),
      function_(function),
      object_(object),
      instance_(instance),
      context_(&context),
      firstSlot_(first) {
  context.PushFrame(this);
}

VY_ALWAYS_INLINE inline void ScriptFrame::Empty() {
  VariableStack& variables = context_->Variables();
  // Numbers and other values without a reference just go.
  if (variables.PlainFrom(firstSlot_)) [[likely]] {
    variables.TruncatePlain(firstSlot_);
  } else {
    ReleaseVariables();
  }
}

VY_ALWAYS_INLINE inline ScriptFrame::~ScriptFrame() {
  Empty();
  context_->PopFrame(this);
}

inline void ScriptFrame::DeclareVar(int32_t name, const _vm_data& value) {
  // Blocks, calls and loops declare into the innermost frame, whose slots end the stack.
  if (context_->InnermostFrame() != this) return DeclareBelowTop(name, value);
  VariableStack& variables = context_->Variables();
  const int32_t slot = variables.Find(name, firstSlot_);
  if (slot >= 0) {
    variables.Store(slot, value);
  } else {
    variables.Push(name, value);
  }
}
