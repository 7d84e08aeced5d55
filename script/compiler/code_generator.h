// TTreeBuilderEx: the code generator from a page's syntax tree to the executable node tree.
#pragma once

#include <cstdint>
#include <memory>

#include "common/counted.h"
#include "common/sstring.h"
#include "script/compiler/elements.h"
#include "script/compiler/symbols.h"
#include "script/runtime/meta_module.h"

class ScriptRegistry;

// A message prefix kept as UTF-16 text (converted when raised) or as code-page bytes.
struct MessagePrefix {
  const char16_t* wide = nullptr;
  const char* bytes = nullptr;

  sstring Text() const;
};

// What a declaration's two refusals say.
struct DeclarationMessages {
  MessagePrefix tooLong;
  MessagePrefix alreadyDefined;
};

class TTreeBuilderEx {
 public:
  // Names longer than this many bytes are refused.
  static constexpr int32_t kMaxNameLength = 128;

  // The registry decides which names are predefined objects and natives; null holds none.
  explicit TTreeBuilderEx(const ScriptRegistry* registry = nullptr);
  TTreeBuilderEx(const TTreeBuilderEx&) = delete;
  TTreeBuilderEx& operator=(const TTreeBuilderEx&) = delete;
  virtual ~TTreeBuilderEx();

  // Builds the page into module; every fault is thrown.
  void GenerateModule(sobject<IElemModule> page);
  std::unique_ptr<CMetaClass> GenerateClass(sobject<IElemClass> cls);
  std::unique_ptr<CMetaFunction> GenerateFunction(sobject<IElemFunction> function);

  std::unique_ptr<CMetaFrame> GenerateBlock(bool newScope, sobject<IElemBlock> block);
  std::unique_ptr<CMetaVar> GenerateVar(const sobject<IElemVar>& var);
  std::unique_ptr<CMetaVar> GenerateArgVar(const sobject<IElemArg>& arg);

  // None for an empty expression.
  std::unique_ptr<CMetaExpr> GenerateExpression(const sobject<IElemExpr>& expr);
  std::unique_ptr<CMetaExpr> GenerateExprItem(const IExprItem* item);

  bool IsDefinedVariable(const sstring& name) const;
  bool IsMemberVariable(const sstring& name) const;
  // Refuses a private method of a base class.
  bool IsMemberFunction(const sstring& name) const;

  // The index of a name in the page's string table, entered on first use.
  int32_t StringIndex(const sstring& name);

  sobject<CMetaModule> module;
  sobject<IElemModule> elemModule;
  sobject<ISymbolTable> symbols;
  sobject<IElemClass> currentClass;
  int32_t loopDepth = 0;

 private:
  // Length, duplicate in the innermost scope, then the symbol in the innermost scope.
  void Declare(const sstring& name, int32_t kind, IElem* element, const IToken& token,
               const DeclarationMessages& messages);
  void DeclareSymbol(const sstring& name, int32_t kind, IElem* element);
  void RefuseInheritanceCycles() const;
  void BuildStringTable();

  // Statements.
  void GenerateStatement(IElem* element, bool newScope, CMetaFrame& frame);
  std::unique_ptr<CMetaObject> GenerateIf(IElemIf* statement);
  std::unique_ptr<CMetaObject> GenerateFor(IElemFor* loop);
  std::unique_ptr<CMetaObject> GenerateWhile(IElemWhile* loop);
  void GenerateEach(IElemForeach* loop, CMetaFrame& frame);
  void GenerateSelect(IElemSelect* select, CMetaFrame& frame);
  void GenerateTry(IElemTry* statement, CMetaFrame& frame);
  std::unique_ptr<CMetaObject> GenerateUsing(IElemUsing* statement);
  std::unique_ptr<CMetaObject> GenerateJump(int32_t kind, const IToken& token);
  std::unique_ptr<CMetaObject> GenerateExit(int32_t kind, const IToken& token, const sobject<IElemExpr>& value);
  std::unique_ptr<CMetaFrame> GenerateLoopBody(const sobject<IElemBlock>& block);
  void DeclareScopedName(const sstring& name, IElem* element, const IToken& token);

  // Expressions.
  std::unique_ptr<CMetaExpr> GenerateText(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateLiteral(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateKeyword(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateIdentifier(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateOperator(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateAssignment(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateSeparator(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateCall(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateReceiverCall(const IExprItem* item);
  std::unique_ptr<CMetaExpr> GenerateFunctionCall(const IExprItem* item);
  template <class Call>
  void GenerateArguments(const IExprItem* item, Call& call);
  void CheckNewClass(const IExprItem* item);
  const IElemClass* BaseClassOf(const IElemClass* level) const;

  const ScriptRegistry* registry_;
};
