// The page's top level, classes with their members, functions with their arguments, and var.
#include "script/compiler/tree_builder.h"

namespace {

bool IsModifier(const IToken& token) {
  return IsKeyToken(token, KW_PUBLIC) || IsKeyToken(token, KW_PRIVATE);
}

}  // namespace

// Declarations go to the module's lists, wherever they stand among the statements.
bool TTreeBuilder::ParseTopDeclaration(int32_t keyword) {
  if (keyword == KW_CLASS) return ParseInto<IElemClass>(module->classes, &TTreeBuilder::ParseClass);
  return ParseInto<IElemFunction>(module->functions, &TTreeBuilder::ParseFunction);
}

bool TTreeBuilder::ParseModule() {
  for (;;) {
    IToken token = NextToken();
    if (token.kind == TK_DUMMY) return true;
    if (token.kind != TK_KEY) break;
    int32_t taken = 1;
    if (IsModifier(token)) {
      token = NextToken();
      taken = 2;
      if (token.kind != TK_KEY) break;
    }
    if (token.keyword != KW_FUNCTION && token.keyword != KW_CLASS) break;
    for (int32_t i = 0; i < taken; ++i) PutBack();
    if (!ParseTopDeclaration(token.keyword)) return false;
  }
  // One token only: a modifier read just before it is dropped.
  PutBack();
  return ParseStatements(module.get(), module->main);
}

void TTreeBuilder::SkipModifier() {
  IToken token = NextToken();
  if (IsKeyToken(token, KW_PUBLIC)) return;
  if (token.kind != TK_DUMMY) PutBack();
  token = NextToken();
  if (!IsKeyToken(token, KW_PRIVATE) && token.kind != TK_DUMMY) PutBack();
}

bool TTreeBuilder::ParseClass() {
  sobject<IElemClass> cls = Current<IElemClass>();
  SkipModifier();
  ExpectKey(KW_CLASS, true);
  IToken name;
  ExpectIdentity(name);
  cls->name = TokenText(name);
  cls->token = name;
  if (ExpectSeparator(":", false)) {
    IToken base;
    ExpectIdentity(base);
    cls->baseName = TokenText(base);
  }
  if (!ParseClassBody(cls)) return false;
  if (cls->FindNew()) return true;
  // Every class can be constructed: one without a public "new" gets an empty one.
  sobject<IElemFunction> constructor;
  ResetToNew(constructor);
  constructor->name = "new";
  constructor->token = cls->token;
  AppendItem(cls->publicFunctions, constructor.get());
  return true;
}

bool TTreeBuilder::ParseClassBody(const sobject<IElemClass>& cls) {
  for (;;) {
    IToken token = NextToken();
    if (IsKeyToken(token, KW_END)) return true;
    if (token.kind != TK_DUMMY) PutBack();
    IToken member;
    ExpectKeyword(member);
    bool isPublic = false;
    if (IsModifier(member)) {
      // The member routine reads the modifier itself.
      isPublic = member.keyword == KW_PUBLIC;
      ExpectKeyword(member);
      PutBack();
    }
    PutBack();
    bool ok = false;
    if (member.keyword == KW_VAR) {
      ok = ParseInto<IElemVar>(isPublic ? cls->publicVars : cls->privateVars,
                               &TTreeBuilder::ParseVar);
    } else if (member.keyword == KW_FUNCTION) {
      ok = ParseInto<IElemFunction>(isPublic ? cls->publicFunctions : cls->privateFunctions,
                                    &TTreeBuilder::ParseFunction);
    } else {
      FailNear(sstring::Concat("unexpected token:", TokenText(member)).AppendText(",near:"), member);
    }
    if (!ok) return false;
  }
}

bool TTreeBuilder::ParseFunction() {
  sobject<IElemFunction> function = Current<IElemFunction>();
  SkipModifier();
  ExpectKey(KW_FUNCTION, true);
  IToken name;
  ExpectIdentity(name);
  function->name = TokenText(name);
  function->token = name;
  ExpectSeparator("(", true);
  // At the end of the input the list stops, so the missing ")" is what gets reported.
  while (!AtEnd()) {
    if (ExpectSeparator(")", false)) {
      PutBack();
      break;
    }
    if (ExpectSeparator(",", false)) continue;  // commas between arguments are optional
    sobject<IElemArg> arg;
    ResetToNew(arg);
    AppendItem(function->args, arg.get());
    ExpectKey(KW_VAR, true);
    IToken argName;
    ExpectIdentity(argName);
    arg->name = TokenText(argName);
    arg->token = argName;
    if (TryOperator("=") && !CollectExpression(arg->defaultValue, ",)")) return false;
  }
  ExpectSeparator(")", true);
  return ParseStatements(function.get(), function->body);
}

bool TTreeBuilder::ParseVar() {
  sobject<IElemVar> var = Current<IElemVar>();
  SkipModifier();
  ExpectKey(KW_VAR, true);
  IToken name;
  ExpectIdentity(name);
  var->name = TokenText(name);
  var->token = name;
  if (TryOperator("=") && !CollectExpression(var->expr, ";")) return false;
  IToken next = NextToken();
  if (next.kind == TK_TEXT) {
    PutBack();
    return true;
  }
  if (next.kind != TK_KEY) return true;  // normally the ";" that ends the declaration
  switch (next.keyword) {
    case KW_VAR: case KW_IF: case KW_FOR: case KW_DO: case KW_WHILE: case KW_EACH:
    case KW_SELECT: case KW_BREAK: case KW_CONTINUE:
      PutBack();
      return true;
    default:
      return true;  // any other keyword, "end" and "return" included, is consumed
  }
}
