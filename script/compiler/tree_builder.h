// TTreeBuilder: the recursive-descent parser from the lexer's tokens to the syntax elements.
#pragma once

#include <cstdint>
#include <vector>

#include "script/compiler/elements.h"
#include "script/compiler/token.h"

class TTreeBuilder {
 public:
  // The token array is not owned; it and the page source outlive the builder.
  explicit TTreeBuilder(const std::vector<IToken>* tokens);
  TTreeBuilder(const TTreeBuilder&) = delete;
  TTreeBuilder& operator=(const TTreeBuilder&) = delete;
  virtual ~TTreeBuilder();

  // Syntax errors throw CCompileException* at the position of the last token taken.
  bool Build();
  const sobject<IElemModule>& Module() const { return module; }
  // Lets the tree go once the code generator is done with it.
  void ReleaseModule() {
    current.Reset();
    module.Reset();
  }

 private:
  friend class CurrentScope;

  // Token access and expectations.
  IToken NextToken();
  void PutBack();
  bool AtEnd() const { return pos >= count; }
  bool ExpectKey(int32_t keyword, bool throwing);
  bool ExpectKeyword(IToken& out);
  bool ExpectSeparator(const char* spelling, bool throwing);
  bool ExpectIdentity(IToken& out);
  bool TryOperator(const char* spelling);
  void SkipSemicolon();  // an optional ";"
  [[noreturn]] void Fail(const sstring& message);
  [[noreturn]] void FailNear(const sstring& prefix, const IToken& token);

  // Expressions.
  bool CollectExpression(sobject<IElemExpr>& holder, const sstring& terminators);
  bool BuildExpression(sobject<IElemExpr>& holder);
  void ExpandAssignment(sobject<IExprItem>& root);
  bool ParenCondition(sobject<IElemExpr>& holder, const char* missing);

  // Declarations.
  bool ParseModule();
  bool ParseClass();
  bool ParseClassBody(const sobject<IElemClass>& cls);
  bool ParseFunction();
  bool ParseVar();
  void SkipModifier();
  bool ParseTopDeclaration(int32_t keyword);
  // Creates an element, appends it to the list and runs the routine with it as current.
  template <class E, class T>
  bool ParseInto(sobjarray<T>& list, bool (TTreeBuilder::*routine)(),
                 const IToken* keyword = nullptr);

  // Statements.
  bool ParseStatements(IElem* owner, const sobject<IElemBlock>& block);
  bool ParseStatement(const IToken& keyword, const sobject<IElemBlock>& block);
  bool ParseOtherToken(IElem* owner, const IToken& token, const sobject<IElemBlock>& block);
  bool ParseHeadedBlock(int32_t keyword, sobject<IElemExpr>& head, const char* missing,
                        IElem* owner, const sobject<IElemBlock>& block);
  bool ParseIf();
  bool ParseWhile();
  bool ParseUsing();
  bool ParseDo();
  bool ParseFor();
  bool ParseEach();
  bool ParseSelect();
  bool ParseTry();
  bool ParseThrow();
  bool ParseContinue();
  bool ParseBreak();
  bool ParseReturn();
  bool ParseJump(int32_t keyword);

  template <class E>
  sobject<E> Current() const {
    return sobject<E>(static_cast<E*>(current.get()));
  }

  sobject<IElemModule> module;
  const std::vector<IToken>* tokens;
  int32_t count = 0;
  int32_t pos = 0;
  sobject<IElem> current;
  int32_t line = 1;
  int32_t column = 1;
  // The statements that hold blocks around the one being parsed.
  int32_t nesting = 0;
};

// Makes an element the builder's current one for the life of the scope.
class CurrentScope {
 public:
  CurrentScope(TTreeBuilder& builder, IElem* element)
      : builder_(builder), saved_(builder.current) {
    builder_.current = element;
  }
  ~CurrentScope() { builder_.current = saved_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  TTreeBuilder& builder_;
  sobject<IElem> saved_;
};

template <class E, class T>
bool TTreeBuilder::ParseInto(sobjarray<T>& list, bool (TTreeBuilder::*routine)(),
                             const IToken* keyword) {
  sobject<E> element;
  ResetToNew(element);
  if constexpr (requires { element->token; }) {
    if (keyword) element->token = *keyword;
  }
  AppendItem<T>(list, element.get());
  CurrentScope scope(*this, element.get());
  return (this->*routine)();
}
