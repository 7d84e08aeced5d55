// The code generator's scopes: symbols, one scope of them, and the stack of scopes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/counted.h"
#include "common/sstring.h"
#include "script/compiler/elements.h"
#include "script/compiler/sobjlist.h"

// Symbol kinds.
enum SymbolKind : int32_t {
  SK_VAR = 1,       // a var at page level or in a block
  SK_LOCAL = 2,     // an argument, the variable of an each or of a catch
  SK_MEMBER = 3,    // a member variable of a class
  SK_FUNCTION = 4,  // a module function or a method
  SK_CLASS = 5,
};

class ISymbol : public sobject_base {
 public:
  ISymbol() = default;
  ISymbol(const sstring& n, int32_t k, IElem* e) : name(n), element(e), kind(k) {}

  sstring name;
  sobject<IElem> element;  // the declaring element
  int32_t kind = 0;
};

class ISymbols : public sobject_base {
 public:
  // The first symbol of this kind and name, in the order they were added; not counted.
  ISymbol* Find(const sstring& name, int32_t kind) const;
  // Marks the declaring element and appends; duplicates are the caller's business.
  void Add(ISymbol* symbol);

  int32_t level = 0;  // how many scopes the table held when this one was pushed
  sobjlist<ISymbol> entries;

 private:
  static constexpr int32_t kKinds = SK_CLASS + 1;
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  // The first symbol of each name by kind, so a page of many names finds each at once.
  std::unordered_map<std::string, ISymbol*, KeyHash, std::equal_to<>> firstByKind_[kKinds];
};

class ISymbolTable : public sobject_base {
 public:
  void PushScope();
  void PopScope();
  // Innermost first; a depthLimit above 0 searches only that many innermost scopes.
  ISymbol* Find(const sstring& name, int32_t kind, int32_t depthLimit) const;
  ISymbols* Innermost() const;
  int32_t GetScopeCount() const { return scopes.GetCount(); }

  sobjlist<ISymbols> scopes;  // innermost first
};

// Removes the innermost scope when it goes, also when an error passes.
class ScopeGuard {
 public:
  explicit ScopeGuard(ISymbolTable* table) : table_(table) {}
  ~ScopeGuard() {
    if (table_) table_->PopScope();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  sobject<ISymbolTable> table_;
};
