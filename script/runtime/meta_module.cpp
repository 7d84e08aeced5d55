// The root of a compiled page.
#include "script/runtime/meta_module.h"

#include <vector>

#include "common/script_exception.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/script_context.h"

NodeValue CMetaModule::Execute(CScriptContext& context) const {
  // A module without a main frame has nothing to run.
  if (context.Lowered() && code_ && code_->Main()) {
    RunLowered(*code_->Main(), context);
  } else {
    RunBlock(mainFrame_.get(), context);
  }
  // No function is there to take it: the context reports it like a thrown flow.
  if (context.PendingFlow()) context.ThrowPendingFlow();
  return NullValue();
}

const sstring& CMetaModule::GetString(int32_t index) const {
  static const sstring kEmpty;
  if (index < 0 || index >= strings_.GetCount()) return kEmpty;
  return strings_[index];
}

int32_t CMetaModule::AppendString(const sstring& text) {
  strings_.Append(text);
  const int32_t index = strings_.GetCount() - 1;
  const char* stored = strings_[index].c_str();
  if (!*stored && emptyNameId_ == kEmptyName) emptyNameId_ = index;
  auto [entry, added] = firstIndexOfText_.try_emplace(stored, index);
  nameIds_.push_back(*stored ? entry->second : emptyNameId_);
  texts_.push_back(stored);
  return index;
}

int32_t CMetaModule::FindNameId(const char* text) const {
  if (!text || !*text) return emptyNameId_;
  auto found = firstIndexOfText_.find(text);
  return found == firstIndexOfText_.end() ? kNoName : found->second;
}

const CMetaClass* CMetaModule::FindClass(const char* name) const {
  auto found = classes_.find(name);
  return found == classes_.end() ? nullptr : found->second.get();
}

const CMetaFunction* CMetaModule::FindFunction(const char* name) const {
  auto found = functions_.find(name);
  return found == functions_.end() ? nullptr : found->second.get();
}

const CMetaFunction* CMetaModule::FindFunctionByName(int32_t name) const {
  // An empty name that the table lacks has no number of its own.
  if (name < 0) return FindFunction("");
  return functionIndex_.Find(name, functions_, *this);
}

void CMetaModule::Link() {
  std::vector<LevelPart*> parts;
  for (const auto& entry : classes_) {
    entry.second->LinkPart(*this);
    parts.push_back(&entry.second->LinkedPart());
  }
  CountChainLevels(parts);
  for (const auto& entry : classes_) entry.second->Link(*this);
  code_ = std::make_unique<LoweredCode>(*this);
}

void CMetaModule::Unserialize(mo_stream& stream) {
  magic = stream.ReadInt();
  if (magic != kMagic) ThrowError("unserial module failed");
  version = stream.ReadInt();
  if (version != kVersion) ThrowError("unserial module failed");
  headerValue1 = stream.ReadInt();
  headerValue2 = stream.ReadInt();
  headerValue3 = stream.ReadInt();
  stream.SetModule(this);
  const int32_t count = stream.ReadCount();
  ReserveStrings(count);
  for (int32_t i = 0; i < count; ++i) AppendString(stream.ReadString());
  mainFrame_ = stream.ReadChild<CMetaFrame>();
  stream.ReadMap<CMetaClass>(classes_);
  stream.ReadMap<CMetaFunction>(functions_);
}

void CMetaModule::Serialize(mo_stream& stream) const {
  stream.WriteInt(magic);
  stream.WriteInt(version);
  stream.WriteInt(headerValue1);
  stream.WriteInt(headerValue2);
  stream.WriteInt(headerValue3);
  stream.WriteInt(strings_.GetCount());
  for (const sstring& text : strings_) stream.WriteString(text);
  stream.WriteObject(mainFrame_.get());
  stream.WriteMap(classes_);
  stream.WriteMap(functions_);
}
