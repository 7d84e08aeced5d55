// The syntax elements: the tree the parser builds and the code generator reads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/counted.h"
#include "common/objarray.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "script/compiler/expr_item.h"
#include "script/compiler/token.h"

enum ElemKind : int32_t {
  EK_VAR = 1,
  EK_IF = 2,
  EK_ELSE = 3,
  EK_FOR = 4,
  EK_WHILE = 6,
  EK_FOREACH = 7,
  EK_SELECT = 8,
  EK_CASE = 9,
  EK_BREAK = 10,
  EK_RETURN = 11,
  EK_CONTINUE = 12,
  EK_BLOCK = 13,
  EK_TRY = 14,
  EK_CATCH = 15,
  EK_THROW = 16,
  EK_EXPR = 17,
  EK_ARG = 18,
  EK_FUNCTION = 20,
  EK_CLASS = 21,
  EK_MODULE = 22,
  EK_USING = 23,
};

// Every element is counted from 0; the first holder takes the first reference.
class IElem : public IScriptUnknownImpl {
 public:
  virtual int32_t GetKind() { return kind_; }
  virtual void SetFlag(uint8_t flag) { flag_ = flag; }
  virtual uint8_t GetFlag() { return flag_; }

 protected:
  explicit IElem(int32_t kind) : kind_(kind) {}

 private:
  int32_t kind_;
  uint8_t flag_ = 0;
};

class IElemExpr;
class IElemBlock;

// Makes the holder hold a fresh element of its class (an expression without tokens, a block
// without items and so on).
template <class T>
void ResetToNew(sobject<T>& holder) {
  holder.Reset();
  holder = new T;
}
void ResetToEmptyExpr(sobject<IElemExpr>& holder);

template <class T>
void AppendItem(sobjarray<T>& list, T* element) {
  list.Append(element);
}

class IElemExpr final : public IElem {
 public:
  IElemExpr() : IElem(EK_EXPR) {}
  void AppendToken(const IToken& token) { tokens.push_back(token); }
  // True for an expression with neither tokens nor a tree built from them.
  bool IsEmpty() const { return !root && tokens.empty(); }

  sobject<IExprItem> root;     // empty until built, and for an expression without tokens
  std::vector<IToken> tokens;  // in source order; released once the tree is built
};

class IElemBlock final : public IElem {
 public:
  IElemBlock() : IElem(EK_BLOCK) {}
  sobjarray<IElem> items;
};

class IElemVar final : public IElem {
 public:
  IElemVar();
  sstring name;
  sobject<IElemExpr> expr;  // the initial value; no tokens when there is none
  IToken token;             // the name
};

class IElemIf;

class IElemElse final : public IElem {
 public:
  IElemElse();
  sobject<IElemBlock> block;
  IElemIf* owner = nullptr;  // not counted
};

class IElemIf final : public IElem {
 public:
  IElemIf();
  sobject<IElemExpr> cond;
  sobject<IElemBlock> thenBlock;
  sobject<IElemElse> elsePart;  // always present
};

class IElemFor final : public IElem {
 public:
  IElemFor();
  sobject<IElemExpr> init;
  sobject<IElemExpr> cond;
  sobject<IElemExpr> step;
  sobject<IElemBlock> block;
  IToken token;  // the first token of the condition
};

class IElemWhile final : public IElem {
 public:
  IElemWhile();
  sobject<IElemExpr> cond;
  sobject<IElemBlock> block;
  uint8_t isDo = 0;  // 1: the body runs before the condition is first tested
};

class IElemForeach final : public IElem {
 public:
  IElemForeach();
  sstring name;
  sobject<IElemExpr> expr;
  sobject<IElemBlock> block;
  IToken token;
};

class IElemCase final : public IElem {
 public:
  IElemCase();
  sobject<IElemExpr> expr;  // no tokens for the else branch
  sobject<IElemBlock> block;
  uint8_t isElse = 0;
  int32_t caseTag = 0;
};

class IElemSelect final : public IElem {
 public:
  IElemSelect();
  sobject<IElemExpr> expr;
  sobjarray<IElemCase> cases;  // the else branch, when present, is last
};

class IElemBreak final : public IElem {
 public:
  IElemBreak() : IElem(EK_BREAK) {}
  IToken token;
};

class IElemContinue final : public IElem {
 public:
  IElemContinue() : IElem(EK_CONTINUE) {}
  IToken token;
};

class IElemReturn final : public IElem {
 public:
  IElemReturn();
  IToken token;
  sobject<IElemExpr> expr;  // no tokens when nothing is returned
};

class IElemTry;

class IElemCatch final : public IElem {
 public:
  IElemCatch();
  sobject<IElemBlock> block;
  sstring name;               // absent when the catch names none
  IElemTry* owner = nullptr;  // not counted
  IToken token;
};

class IElemTry final : public IElem {
 public:
  IElemTry();
  sobject<IElemBlock> block;
  sobject<IElemCatch> catchPart;  // always present
  IToken token;
};

class IElemThrow final : public IElem {
 public:
  IElemThrow();
  sobject<IElemExpr> expr;
  IToken token;
};

class IElemArg final : public IElem {
 public:
  IElemArg();
  sstring name;
  IToken token;
  sobject<IElemExpr> defaultValue;  // no tokens when there is no default
};

class IElemFunction final : public IElem {
 public:
  IElemFunction();
  sstring name;
  sobjarray<IElemArg> args;
  sobject<IElemBlock> body;
  IToken token;  // the name (the class name for an implicit constructor)
};

class IElemClass final : public IElem {
 public:
  IElemClass() : IElem(EK_CLASS) {}
  // The first public function named exactly "new"; private ones are not searched.
  sobject<IElemFunction> FindNew() const;

  sobjarray<IElemFunction> publicFunctions;
  sobjarray<IElemFunction> privateFunctions;
  sobjarray<IElemVar> publicVars;
  sobjarray<IElemVar> privateVars;
  sstring name;
  sstring baseName;  // absent when the class names no base
  IToken token;
};

// The first element of each name of a list, as far as the list had grown when it was last
// searched (name_lookup.cpp); the parser names each element before anything searches.
template <class T>
struct ElemNameIndex {
  std::unordered_map<std::string, T*> first;
  int32_t indexed = 0;
};

class IElemModule final : public IElem {
 public:
  IElemModule();
  sobjarray<IElemFunction> functions;
  sobjarray<IElemClass> classes;
  mutable ElemNameIndex<IElemFunction> functionIndex;
  mutable ElemNameIndex<IElemClass> classIndex;
  sobject<IElemBlock> main;
  std::map<std::string, int32_t> nameMap;  // filled by the code generator
};

class IElemUsing final : public IElem {
 public:
  IElemUsing();
  sobject<IElemExpr> expr;
  sobject<IElemBlock> block;
};
