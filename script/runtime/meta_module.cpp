// The root of a compiled page.
#include "script/runtime/meta_module.h"

#include <algorithm>
#include <functional>
#include <string_view>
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
  // An out-of-range index gives the shared empty string rather than failing.
  if (index < 0 || index >= strings_.GetCount()) return kEmpty;
  return strings_[index];
}

int32_t CMetaModule::AppendString(const sstring& text) {
  strings_.Append(text);
  const int32_t index = strings_.GetCount() - 1;
  const char* stored = strings_[index].c_str();
  // texts_ keeps the stored text's pointer, which the hash table compares against when probing.
  texts_.push_back(stored);
  // The first empty string's index becomes the id of every empty name, including later empty
  // strings.
  if (!*stored && emptyNameId_ == kEmptyName) emptyNameId_ = index;
  // Repeated texts share the index of their first occurrence: strings "a", "b", "a" get name ids
  // 0, 1, 0.
  nameIds_.push_back(*stored ? FirstOfText(stored, index) : emptyNameId_);
  return index;
}

int32_t CMetaModule::FindNameId(const char* text) const {
  if (!text || !*text) return emptyNameId_;
  // Before any text is added the table has no slots, and TextSlot's mask would wrap around.
  if (firstOfText_.empty()) return kNoName;
  const int32_t first = firstOfText_[TextSlot(text)];
  return first < 0 ? kNoName : first;
}

int32_t CMetaModule::FirstOfText(const char* text, int32_t index) {
  // Keeps the table at most half full: the first call grows 0 slots to 16, and 16 slots grow to 32
  // once an eighth distinct text is added (9 * 2 > 16).
  if (static_cast<size_t>(distinctTexts_ + 1) * 2 > firstOfText_.size()) {
    RehashTexts(std::max<size_t>(16, firstOfText_.size() * 2));
  }
  int32_t& first = firstOfText_[TextSlot(text)];
  if (first < 0) {
    first = index;
    ++distinctTexts_;
  }
  return first;
}

size_t CMetaModule::TextSlot(std::string_view text) const {
  // The size is always a power of two, so the mask wraps the probe; a half-full table guarantees a
  // free slot ends the search.
  const size_t mask = firstOfText_.size() - 1;
  for (size_t slot = std::hash<std::string_view>{}(text) & mask;; slot = (slot + 1) & mask) {
    const int32_t first = firstOfText_[slot];
    if (first < 0 || texts_[first] == text) return slot;
  }
}

void CMetaModule::RehashTexts(size_t capacity) {
  // The new table is swapped in first so the old slots can be walked while TextSlot probes the new
  // one.
  std::vector<int32_t> old(capacity, -1);
  old.swap(firstOfText_);
  // The texts held are distinct: each goes to the first free slot from its hash.
  for (const int32_t first : old) {
    if (first >= 0) firstOfText_[TextSlot(texts_[first])] = first;
  }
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
  // Order matters: every class links its part, chain levels are counted over all parts together,
  // then classes link fully, and only then is the executable form built.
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
  // The module is set before strings and children are read, so objects read afterwards can refer
  // to it.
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
  // Strings are written in index order, so name ids stay the same after a reload.
  for (const sstring& text : strings_) stream.WriteString(text);
  stream.WriteObject(mainFrame_.get());
  stream.WriteMap(classes_);
  stream.WriteMap(functions_);
}
