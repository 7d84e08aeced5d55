// Running a module: frames, output, the call stack and the error text of a run.
#include "script/runtime/script_context.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "common/page_memory.h"
#include "common/vm_data.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "script/runtime/call_stack_floor.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/registry.h"

namespace {

thread_local CScriptContext* t_current = nullptr;

// A "delete" that stores a new class object each time it runs would never let the
// run's class objects go; past this many rounds the rest go with the context.
constexpr int32_t kRunObjectRounds = 8;

// The engine has no code of its own for a foreign exception.
constexpr int32_t kUnknownErrorNumber = 0;

// Texts the module lacks are numbered from here downwards.
constexpr int32_t kFirstExtraName = CMetaModule::kNoName - 1;

// The text of an error the run drops, for the trace only. Made past the page's bound: the
// run may be past it, and making the text must not raise an error of its own.
std::string DroppedText(const NodeValue& error) {
  page_memory::Lifted lifted;
  return ValueText(error).c_str();
}

}  // namespace

CScriptContext::CScriptContext(const ScriptRegistry* registry, CompileDriver compiler)
    : registry_(registry), compiler_(compiler), output_(new IStringBuffer(true)) {}

CScriptContext::~CScriptContext() {
  ReleaseRunObjects();
  TakeFlowValue();
  leakRegister_.clear();
  callStack_.Reset();
  output_.Reset();
}

CScriptContext* CScriptContext::Current() { return t_current; }

CScriptContext::Entered::Entered(CScriptContext& context)
    : previous_(t_current), gate_(context.callGate_, kMaxCallDepth), memoryGate_(context.callGate_) {
  t_current = &context;
  if (!context.stackFloor_) context.stackFloor_ = CallStackFloor();
}

CScriptContext::Entered::~Entered() { t_current = previous_; }

void CScriptContext::RefuseCall(uintptr_t stackAt) const {
  RunTimeLimit::EndIfOverdue();
  if (callDepth_ >= kMaxCallDepth || stackAt < stackFloor_) ThrowError("call stack overflow");
}

IScriptObject* CScriptContext::MakeRunObject(int32_t slot) {
  if (slot >= static_cast<int32_t>(runObjects_.size())) runObjects_.resize(slot + 1, nullptr);
  IScriptObject*& held = runObjects_[slot];
  if (!held && registry_) {
    held = registry_->MakeRunObject(slot);
    if (held) held->AddRef();
  }
  return held;
}

void CScriptContext::ReleaseRunObjects() {
  // A "delete" run by these releases may name a class object again and so make another.
  for (int32_t round = 0; round < kRunObjectRounds && !runObjects_.empty(); ++round) {
    std::vector<IScriptObject*> dying;
    dying.swap(runObjects_);
    registryCache_.ForgetLibraries();
    for (IScriptObject* object : dying) {
      if (object) object->Release();
    }
  }
}

IScriptUnknown* CScriptContext::Compile(IScriptString* source) {
  if (!compiler_) return nullptr;
  return compiler_(*this, source);
}

const sstring& CScriptContext::NameAt(int32_t index) const {
  static const sstring kEmpty;
  return module_ ? module_->GetString(index) : kEmpty;
}

int32_t CScriptContext::NameIdOfText(const char* text) const {
  int32_t id = CMetaModule::kEmptyName;
  if (module_) {
    id = module_->FindNameId(text);
  } else if (text && *text) {
    id = CMetaModule::kNoName;
  }
  if (id != CMetaModule::kNoName) return id;
  for (size_t i = 0; i < extraNames_.size(); ++i) {
    if (extraNames_[i] == text) return kFirstExtraName - static_cast<int32_t>(i);
  }
  return CMetaModule::kNoName;
}

int32_t CScriptContext::AddNameOfText(const char* text) {
  const int32_t id = NameIdOfText(text);
  if (id != CMetaModule::kNoName) return id;
  extraNames_.emplace_back(text);
  return kFirstExtraName - static_cast<int32_t>(extraNames_.size() - 1);
}

const char* CScriptContext::TextOfName(int32_t name) const {
  if (name >= 0) return NameText(name);
  if (name > kFirstExtraName) return "";
  // Slots without a name (VariableStack::kUnnamed) lie outside the extra names.
  const int64_t index = static_cast<int64_t>(kFirstExtraName) - name;
  if (index >= static_cast<int64_t>(extraNames_.size())) return "";
  return extraNames_[index].c_str();
}

int32_t CScriptContext::SlotEndBelowTop(const ScriptFrame& frame) const {
  for (const ScriptFrame* above = top_; above && above->below_; above = above->below_) {
    if (above->below_ == &frame) return above->firstSlot_;
  }
  return variables_.GetCount();
}

void CScriptContext::InsertVariable(const ScriptFrame& frame, int32_t name, const _vm_data& value) {
  const int32_t end = SlotEndOf(frame);
  variables_.Insert(end, name, value);
  // Only a frame below the innermost takes a variable in the middle; the frames above it move up.
  for (ScriptFrame* above = top_; above && above != &frame; above = above->below_) {
    ++above->firstSlot_;
    if (above->below_ != &frame) ++above->belowFirstSlot_;
  }
  if (top_) topFirstSlot_ = top_->firstSlot_;
}

int32_t CScriptContext::MissedDeclaration(int32_t name) {
  NoteMissedPlace();
  return variables_.Find(name, topFirstSlot_);
}

void CScriptContext::Echo(IScriptString* text) { output_->AppendPiece(text); }

void CScriptContext::EchoText(std::string_view text) { output_->AppendText(text.data(), text.size()); }

void CScriptContext::Halt() { throw CControlFlow(CF_HALT); }

void CScriptContext::FlowPause::Restore() {
  std::unique_ptr<std::exception_ptr> error(error_);
  if (context_.flowKind_ && kind_ != CF_THROW && kind_ != CF_HALT) return;
  if (context_.flowKind_) context_.DropError();
  context_.RaiseFlow(kind_, std::move(value_));
  context_.flowError_ = std::move(error);
}

void CScriptContext::ForgetError() { flowError_.reset(); }

void CScriptContext::ThrowPendingFlow() {
  const int32_t kind = flowKind_;
  const std::unique_ptr<std::exception_ptr> error = std::move(flowError_);
  NodeValue value = TakeFlowValue();
  if (error && value.type == VT_OBJECT && value.o) {
    // Thrown again as it came, with count 0 for whoever catches it.
    IScriptObject* thrown = value.o;
    thrown->AddRef();
    value = VmNull();
    thrown->Unref();
    // An operator's error, never thrown yet, goes as the operators throw it.
    if (!*error) throw static_cast<CCompileException*>(thrown);
    std::rethrow_exception(*error);
  }
  throw CControlFlow(kind, value);
}

void CScriptContext::RaiseError(const char* where, bool otherLeaving) {
  int32_t kind = CF_THROW;
  std::exception_ptr error;
  NodeValue caught;
  try {
    try {
      throw;
    } catch (const CControlFlow& flow) {
      kind = flow.kind;
      caught = flow.value;
    } catch (IScriptObject* thrown) {
      sobject<IScriptObject> held(thrown);
      caught = VmObject(thrown);
      error = std::current_exception();
    } catch (...) {
      ThrowError("unknown exception");
    }
  } catch (IScriptObject* thrown) {
    sobject<IScriptObject> held(thrown);
    caught = VmObject(thrown);
    error = std::current_exception();
  } catch (...) {
    // Not even the error object could be made.
    platform::Trace("error in delete of %s dropped", where);
    return;
  }
  std::unique_ptr<std::exception_ptr> held;
  try {
    // Two errors cannot leave at once: the one already leaving goes on.
    if (otherLeaving || std::uncaught_exceptions() > 0 || flowKind_ == CF_THROW || flowKind_ == CF_HALT) {
      if (platform::TraceEnabled()) platform::Trace("error in delete of %s: %s", where, DroppedText(caught).c_str());
      return;
    }
    if (error) held = std::make_unique<std::exception_ptr>(std::move(error));
  } catch (...) {
    return;  // no memory left even to keep the error
  }
  RaiseFlow(kind, std::move(caught));
  flowError_ = std::move(held);
}

void CScriptContext::RaiseOperatorError(const char* message) {
  if (flowKind_) ThrowCompileError(0, 0, message);
  auto held = std::make_unique<std::exception_ptr>();
  auto* error = new CCompileException(0, 0, sstring(message));
  RaiseFlow(CF_THROW, NodeValue(VmObject(error)));
  // An empty record: the value is an operator's error object.
  flowError_ = std::move(held);
}

void CScriptContext::DropError() {
  NodeValue dropped = TakeFlowValue();
  if (!platform::TraceEnabled()) return;
  platform::Trace("error dropped while another was leaving: %s", DroppedText(dropped).c_str());
}


void CScriptContext::DumpCallStack() {
  if (!callStack_.empty()) return;
  // Written while an error leaves, perhaps the page's "out of memory": failing here would
  // lose that error.
  page_memory::Exempt exempt;
  std::string text = "StartModuleCall<br/>\n";
  const CMetaClass* metaClass = nullptr;
  const CMetaFunction* function = nullptr;
  IScriptObject* object = nullptr;
  for (const ScriptFrame* frame = top_; frame; frame = frame->below_) {
    // Blocks inside one call share its method context and make no line of their own.
    if (frame->GetClass() == metaClass && frame->GetFunction() == function && frame->GetObject() == object) {
      continue;
    }
    metaClass = frame->GetClass();
    function = frame->GetFunction();
    object = frame->GetObject();
    text += "object(";
    text += object ? object->GetTypeName() : "null";
    text += ")::";
    text += metaClass ? NameAt(metaClass->GetName()).c_str() : "[noclass]";
    text += ".";
    text += function ? NameAt(function->GetName()).c_str() : "[nofunc]";
    text += "<br/>\n";
  }
  callStack_ = text.c_str();
}

bool CScriptContext::UsesLowered(const CMetaModule* module) {
  if (!module || !module->Code()) return false;
  const char* plain = std::getenv("VY_PLAIN_TREE");
  return !plain || !*plain || std::strcmp(plain, "0") == 0;
}

int32_t CScriptContext::Run(IScriptUnknown* handle, IScriptString* output) {
  Adopt(CMetaModule::FromHandle(handle));
  stackFloor_ = CallStackFloor();
  uint32_t started = platform::TickCount();
  if (module_) module_->Execute(*this);
  // What the page stored in its class objects goes with the page.
  ReleaseRunObjects();
  if (PendingFlow()) ThrowPendingFlow();
  if (platform::TraceEnabled()) {
    platform::Trace("\n >>>>>>>>@@>>>>>>==>>>>> Execute module used:%d ms !!!!!!",
                    static_cast<int32_t>(platform::TickCount() - started));
  }
  HandOverOutput(output);
  LeakCheck();
  return 0;
}

void CScriptContext::HandOverOutput(IScriptString* output) {
  if (outputPieces_) {
    output_->HandOver(*outputPieces_);
  } else if (output) {
    output_->JoinInto(output);
  }
}

int32_t CScriptContext::RunToEnd(IScriptUnknown* handle, IScriptString* output) {
  try {
    return Run(handle, output);
  } catch (CControlFlow& flow) {
    if (flow.kind != CF_HALT) throw;
    // Released while the module is still set: an instance's "delete" may run.
    flow.value.Clear();
  }
  // The page's class objects go while what their "delete" methods echo still shows, under
  // the page's bound: a "delete" past it fails the page as its first error.
  ReleaseRunObjects();
  page_memory::StopIfPassed();
  HandOverOutput(output);
  return EndRun(0);
}

int32_t CScriptContext::EndRun(int32_t result) {
  // Nothing is left pending by a run that failed; released while the module is set.
  TakeFlowValue();
  ReleaseRunObjects();
  // Errors of the "delete" methods those releases ran come after the run's end.
  while (PendingFlow()) DropError();
  LeakCheck();
  module_ = nullptr;
  lowered_ = false;
  return result;
}

void CScriptContext::FailWith(IScriptString* error, sstring text) {
  text.AppendString(callStack_);
  if (error) error->Assign(text.c_str());
}

int32_t CScriptContext::Execute(IScriptUnknown* handle, IScriptString* output, IScriptString* error) {
  Entered entered(*this);
  // Held for the run like the instances it makes hold it; a caller at count 0 keeps it.
  CMetaModule* module = CMetaModule::FromHandle(handle);
  if (module) module->AddRef();
  const int32_t result = RunGuarded(handle, output, error);
  if (module) module->Unref();
  return result;
}

// The first error is the run's: its text is made past the page's bound, and what the run
// still holds is released under the bound again, so that a "delete" past it stops as the
// page's code does, its error dropped.
int32_t CScriptContext::RunGuarded(IScriptUnknown* handle, IScriptString* output, IScriptString* error) {
  try {
    try {
      return RunToEnd(handle, output);
    } catch (IScriptObject* thrown) {
      {
        page_memory::Lifted lifted;
        sstring text;
        {
          // An object thrown with count 0 dies with this holder.
          sobject<IScriptObject> held(thrown);
          text = ValueText(VmObject(thrown));
        }
        text.AppendText("\nCallStack:\n");
        FailWith(error, std::move(text));
      }
      return EndRun(1);
    } catch (CControlFlow& flow) {
      // Released while the module is still set: an instance's "delete" may run.
      flow.value.Clear();
      {
        page_memory::Lifted lifted;
        FailWith(error, sstring::FromFormat("未处理的流程跳转:%d\nCallStack:\n", flow.kind));
      }
      return EndRun(1);
    } catch (...) {
      {
        page_memory::Lifted lifted;
        FailWith(error, sstring::FromFormat("未知错误:%d\nCallStack:\n", kUnknownErrorNumber));
      }
      return EndRun(1);
    }
  } catch (...) {
    // Building the error text failed as well.
    return EndRun(1);
  }
}

void CScriptContext::LeakCheck() {
  if (leakRegister_.empty()) {
    platform::TraceText("========== >>>>> GOOD no Memory leaked   <<<<< ===========");
    return;
  }
  platform::TraceText("@@@@!!!!!!! Memory leak @@@@@@@@@@@@@@@");
  leakRegister_.clear();
  platform::TraceText("========== end of Memory leak check ===========");
}
