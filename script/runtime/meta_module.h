// The root of a compiled page, and the counted object through which hosts hold it.
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "common/counted.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "script/runtime/inline_list.h"
#include "script/runtime/lowered_code.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_frame.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/name_index.h"
#include "script/runtime/text_less.h"

class CMetaModule final : public CMetaObject, public IScriptUnknownImpl {
 public:
  static constexpr int32_t kMagic = static_cast<int32_t>(0xBBAA0000u);
  static constexpr int32_t kVersion = 1;

  using ClassMap = std::map<sstring, std::unique_ptr<CMetaClass>, TextLess>;
  using FunctionMap = std::map<sstring, std::unique_ptr<CMetaFunction>, TextLess>;

  // Starts with count 0; the last Release destroys every node.
  CMetaModule() = default;

  int32_t GetMetaType() const override { return MT_MODULE; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // Runs the main frame; catches nothing.
  NodeValue Execute(CScriptContext& context) const override;

  // A host's handle back to the module; null when it is none.
  static CMetaModule* FromHandle(IScriptUnknown* handle) { return dynamic_cast<CMetaModule*>(handle); }
  IScriptUnknown* Handle() { return this; }

  // The text of a name or text constant; "" for -1 and any index outside the table.
  const sstring& GetString(int32_t index) const;
  // The same text without going through its string object: "" outside the table.
  const char* TextAt(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(texts_.size()) ? texts_[index] : "";
  }
  int32_t GetStringCount() const { return strings_.GetCount(); }
  // Appends an entry (absent entries read as ""); gives its index.
  int32_t AppendString(const sstring& text);
  // One number per distinct text of the table, so names compare as integers at run
  // time: the first index that holds the text. Every empty text, and every index
  // outside the table, has kEmptyName unless the table holds an empty entry.
  static constexpr int32_t kEmptyName = -1;
  int32_t NameId(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(nameIds_.size()) ? nameIds_[index] : emptyNameId_;
  }
  // The number of a text, or kNoName when the table lacks it.
  static constexpr int32_t kNoName = -2;
  int32_t FindNameId(const char* text) const;
  // Room for n texts in all, so that a table read whole takes no room twice.
  void ReserveStrings(int32_t n) {
    strings_.Grow(n);
    nameIds_.reserve(static_cast<size_t>(n));
    texts_.reserve(static_cast<size_t>(n));
  }

  const CMetaFrame* GetMainFrame() const { return mainFrame_.get(); }
  void SetMainFrame(std::unique_ptr<CMetaFrame> frame) { mainFrame_ = std::move(frame); }

  // Null when the module has no class or function of that exact name.
  const CMetaClass* FindClass(const char* name) const;
  const CMetaFunction* FindFunction(const char* name) const;
  // The same for the text of a name number (NameId), without comparing texts.
  const CMetaFunction* FindFunctionByName(int32_t name) const;
  // Entering a node under a name already held replaces the earlier node.
  ClassMap& Classes() { return classes_; }
  FunctionMap& Functions() {
    functionIndex_.MarkStale();
    return functions_;
  }
  const ClassMap& Classes() const { return classes_; }
  const FunctionMap& Functions() const { return functions_; }

  // Once the module is complete (compiled or loaded) and before it is shared, Link
  // builds the classes' tables and the executable form (lowered_code.h). Nothing of it
  // is saved.
  void Link();
  // The executable form, null until Link.
  const LoweredCode* Code() const { return code_.get(); }

  // Kept as read and written back; nothing else uses them.
  int32_t magic = kMagic;
  int32_t version = kVersion;
  int32_t headerValue1 = 1;
  int32_t headerValue2 = 0;
  int32_t headerValue3 = 0;

 private:
  friend struct TestAccess;  // tests read inner state through it (tests/support)
  // The first entry of text, which becomes index when the table lacks it.
  int32_t FirstOfText(const char* text, int32_t index);
  // The slot of firstOfText_ that holds text's first entry, else the free one where it goes.
  size_t TextSlot(std::string_view text) const;
  void RehashTexts(size_t capacity);
  InlineList<sstring> strings_;
  std::vector<int32_t> nameIds_;
  std::vector<const char*> texts_;  // the entries' own texts, which never change once stored
  // Views of the table's own texts, which never change once stored.
  // The first entry of each text but the empty one, placed by the text's hash (open
  // addressing, at most half full, -1 a free slot): four bytes a slot where a map of
  // texts took a node of its own for each.
  std::vector<int32_t> firstOfText_;
  int32_t distinctTexts_ = 0;
  int32_t emptyNameId_ = kEmptyName;
  std::unique_ptr<CMetaFrame> mainFrame_;
  ClassMap classes_;
  FunctionMap functions_;
  NameIndex<CMetaFunction> functionIndex_;
  std::unique_ptr<LoweredCode> code_;  // the executable form, made by Link
};
