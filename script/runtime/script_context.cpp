// Running a module: frames, output, the call stack and the error text of a run.
#include "script/runtime/script_context.h"

#include <string>

#include "common/vm_data.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "script/runtime/call_stack_floor.h"
#include "script/runtime/control_flow.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"

namespace {

// The engine has no code of its own for a foreign exception.
constexpr int32_t kUnknownErrorNumber = 0;

// Texts the module lacks are numbered from here downwards.
constexpr int32_t kFirstExtraName = CMetaModule::kNoName - 1;

}  // namespace

CScriptContext::CScriptContext(const ScriptRegistry* registry, CompileDriver compiler)
    : registry_(registry), compiler_(compiler), output_(new IStringBuffer(true)) {}

CScriptContext::~CScriptContext() {
  leakRegister_.clear();
  callStack_.Reset();
  output_.Reset();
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
  return extraNames_[kFirstExtraName - name].c_str();
}

int32_t CScriptContext::SlotEndBelowTop(const ScriptFrame& frame) const {
  for (int32_t i = frames_.GetCount() - 2; i >= 0; --i) {
    if (frames_[i] == &frame) return frames_[i + 1]->firstSlot_;
  }
  return variables_.GetCount();
}

void CScriptContext::InsertVariable(const ScriptFrame& frame, int32_t name, const _vm_data& value) {
  const int32_t end = SlotEndOf(frame);
  variables_.Insert(end, name, value);
  // Only a frame below the innermost takes a variable in the middle; the frames above it move up.
  for (int32_t i = frames_.GetCount() - 1; i >= 0 && frames_[i] != &frame; --i) ++frames_[i]->firstSlot_;
}

void CScriptContext::Echo(IScriptString* text) { output_->AppendPiece(text); }

void CScriptContext::Halt() { throw CControlFlow(CF_HALT); }

void CScriptContext::RaiseFlow(int32_t kind, NodeValue value) {
  flowKind_ = kind;
  flowValue_ = std::move(value);
}

NodeValue CScriptContext::TakeFlowValue() {
  flowKind_ = 0;
  return std::move(flowValue_);
}

void CScriptContext::ThrowPendingFlow() {
  int32_t kind = flowKind_;
  throw CControlFlow(kind, TakeFlowValue());
}


void CScriptContext::DumpCallStack() {
  if (!callStack_.empty()) return;
  std::string text = "StartModuleCall<br/>\n";
  const CMetaClass* metaClass = nullptr;
  const CMetaFunction* function = nullptr;
  IScriptObject* object = nullptr;
  for (int32_t i = frames_.GetCount() - 1; i >= 0; --i) {
    const ScriptFrame* frame = frames_[i];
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

int32_t CScriptContext::Run(IScriptUnknown* handle, IScriptString* output) {
  module_ = CMetaModule::FromHandle(handle);
  stackFloor_ = CallStackFloor();
  uint32_t started = platform::TickCount();
  if (module_) module_->Execute(*this);
  if (platform::TraceEnabled()) {
    platform::Trace("\n >>>>>>>>@@>>>>>>==>>>>> Execute module used:%d ms !!!!!!",
                    static_cast<int32_t>(platform::TickCount() - started));
  }
  if (output) output_->JoinInto(output);
  LeakCheck();
  return 0;
}

int32_t CScriptContext::EndRun(int32_t result) {
  // Nothing is left pending by a run that failed; released while the module is set.
  TakeFlowValue();
  LeakCheck();
  module_ = nullptr;
  return result;
}

void CScriptContext::FailWith(IScriptString* error, sstring text) {
  text.AppendString(callStack_);
  if (error) error->Assign(text.c_str());
}

int32_t CScriptContext::Execute(IScriptUnknown* handle, IScriptString* output, IScriptString* error) {
  try {
    try {
      return Run(handle, output);
    } catch (IScriptObject* thrown) {
      sstring text;
      {
        // An object thrown with count 0 dies with this holder.
        sobject<IScriptObject> held(thrown);
        text = ValueText(VmObject(thrown));
      }
      text.AppendText("\nCallStack:\n");
      FailWith(error, std::move(text));
      return EndRun(1);
    } catch (CControlFlow& flow) {
      // Released while the module is still set: an instance's "delete" may run.
      flow.value.Clear();
      if (flow.kind == CF_HALT) {
        if (output) output_->JoinInto(output);
        return EndRun(0);
      }
      FailWith(error, sstring::FromFormat("未处理的流程跳转:%d\nCallStack:\n", flow.kind));
      return EndRun(1);
    } catch (...) {
      FailWith(error, sstring::FromFormat("未知错误:%d\nCallStack:\n", kUnknownErrorNumber));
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
