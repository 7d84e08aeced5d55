// The generator object: the name table, declarations and their refusals.
#include "script/compiler/code_generator.h"

#include <string>
#include <vector>

#include "script/compiler/messages.h"
#include "script/runtime/compile_exception.h"

sstring MessagePrefix::Text() const {
  sstring text;
  // Wide text takes precedence when both forms are set.
  if (wide) {
    WideToText(text, wide);
  } else {
    text = bytes;
  }
  return text;
}

TTreeBuilderEx::TTreeBuilderEx(const ScriptRegistry* registry) : registry_(registry) {}

TTreeBuilderEx::~TTreeBuilderEx() {
  currentClass.Reset();
  symbols.Reset();
  elemModule.Reset();
  module.Reset();
}

int32_t TTreeBuilderEx::StringIndex(const sstring& name) {
  auto& names = elemModule->nameMap;
  // try_emplace leaves an existing entry untouched, so a name keeps the index of its first use,
  // and new names take the current size: "a", "b", "a" give 0, 1, 0.
  auto [entry, added] = names.try_emplace(name.c_str(), static_cast<int32_t>(names.size()));
  return entry->second;
}

void TTreeBuilderEx::Declare(const sstring& name, int32_t kind, IElem* element, const IToken& token,
                             const DeclarationMessages& messages) {
  const MessagePrefix* refusal = nullptr;
  // The length test comes first, so an overlong name is refused as too long even when it is also
  // defined. Only the innermost scope is searched, so a name may shadow one from an outer scope.
  if (name.GetLength() > kMaxNameLength) {
    refusal = &messages.tooLong;
  } else if (symbols->Innermost()->Find(name, kind)) {
    refusal = &messages.alreadyDefined;
  }
  if (refusal) {
    // The message is the refusal text, then the name, then ",near:" ahead of the source excerpt.
    sstring prefix = sstring::Concat(refusal->Text(), name).AppendText(",near:");
    ThrowNear(token.line, token.column, prefix, token.cursor, kParserExcerpt);
  }
  DeclareSymbol(name, kind, element);
}

void TTreeBuilderEx::DeclareSymbol(const sstring& name, int32_t kind, IElem* element) {
  sobject<ISymbol> symbol(new ISymbol(name, kind, element));
  symbols->Innermost()->Add(symbol.get());
}

void TTreeBuilderEx::BuildStringTable() {
  const auto& names = elemModule->nameMap;
  std::vector<const std::string*> byIndex(names.size());
  // Inverts the name-ordered map into index order. The indices run from 0 to size-1 without gaps,
  // so every slot is filled.
  for (const auto& [name, index] : names) byIndex[index] = &name;
  module->ReserveStrings(static_cast<int32_t>(byIndex.size()));
  for (const std::string* name : byIndex) {
    // The empty name keeps no string object.
    module->AppendString(name->empty() ? sstring() : sstring(name->c_str()));
  }
}
