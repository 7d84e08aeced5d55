// The code generator's scopes.
#include "script/compiler/symbols.h"

ISymbol* ISymbols::Find(const sstring& name, int32_t kind) const {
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
}

void ISymbolTable::PushScope() {
  sobject<ISymbols> scope(new ISymbols);
  scope->level = scopes.GetCount();
  scopes.InsertBefore(scopes.First(), scope.get());
}

void ISymbolTable::PopScope() {
  sobject<ISymbols> removed;
  scopes.RemoveFirst(removed);
}

ISymbol* ISymbolTable::Find(const sstring& name, int32_t kind, int32_t depthLimit) const {
  int32_t depth = 0;
  for (auto* node = scopes.First(); node; node = node->next) {
    ++depth;
    if (depthLimit > 0 && depth > depthLimit) return nullptr;
    if (ISymbol* symbol = node->object->Find(name, kind)) return symbol;
  }
  return nullptr;
}

ISymbols* ISymbolTable::Innermost() const {
  auto* first = scopes.First();
  return first ? first->object.get() : nullptr;
}
