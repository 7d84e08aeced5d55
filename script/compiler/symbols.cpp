// The code generator's scopes.
#include "script/compiler/symbols.h"

namespace {

// Empty names, null or not, are one key.
std::string_view KeyOf(const sstring& name) {
  const char* text = name.c_str();
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace

// Kinds inside the table use the map, which holds the first symbol added for each name. Other
// kinds are found by scanning entries in the order they were added, so both ways return the first
// match.
ISymbol* ISymbols::Find(const sstring& name, int32_t kind) const {
  if (kind >= 0 && kind < kKinds) {
    auto found = firstByKind_[kind].find(KeyOf(name));
    return found == firstByKind_[kind].end() ? nullptr : found->second;
  }
  for (auto* node = entries.First(); node; node = node->next) {
    ISymbol* symbol = node->object.get();
    // Equals treats an empty name as equal only to an empty one.
    if (symbol->kind == kind && symbol->name.Equals(name.c_str())) return symbol;
  }
  return nullptr;
}

void ISymbols::Add(ISymbol* symbol) {
  if (symbol->element) symbol->element->SetFlag(1);
  entries.Append(symbol);
  // try_emplace keeps an existing key, so a later duplicate never replaces the first symbol.
  if (symbol->kind >= 0 && symbol->kind < kKinds) firstByKind_[symbol->kind].try_emplace(std::string(KeyOf(symbol->name)), symbol);
}

void ISymbolTable::PushScope() {
  // The new scope goes to the front because the list keeps the innermost scope first. Its level is
  // the count before the push, so the outermost scope has level 0.
  sobject<ISymbols> scope(new ISymbols);
  scope->level = scopes.GetCount();
  scopes.InsertBefore(scopes.First(), scope.get());
}

void ISymbolTable::PopScope() {
  sobject<ISymbols> removed;
  // On an empty list nothing is removed.
  scopes.RemoveFirst(removed);
}

ISymbol* ISymbolTable::Find(const sstring& name, int32_t kind, int32_t depthLimit) const {
  int32_t depth = 0;
  for (auto* node = scopes.First(); node; node = node->next) {
    ++depth;
    // Example: a depthLimit of 1 searches only the innermost scope; 0 or less searches them all.
    if (depthLimit > 0 && depth > depthLimit) return nullptr;
    if (ISymbol* symbol = node->object->Find(name, kind)) return symbol;
  }
  return nullptr;
}

ISymbols* ISymbolTable::Innermost() const {
  auto* first = scopes.First();
  // Returns null while no scope is pushed.
  return first ? first->object.get() : nullptr;
}
