// Statement lists, their terminators, and every statement form.
#include "script/compiler/messages.h"
#include "script/compiler/tree_builder.h"

namespace {

// kPutBack leaves the ending keyword for the owner's parser to expect. kConsume reads it here, so
// that owner's parser expects no end of its own.
enum class ListEnd { kNone, kPutBack, kConsume };

// Which keywords end a statement list depends on the element that owns the list.
ListEnd TerminatorFor(IElem* owner, int32_t keyword) {
  switch (owner->GetKind()) {
    case EK_IF:
      // Both else and end are left for ParseIf, which reads the else part and then expects end.
      return keyword == KW_ELSE || keyword == KW_END ? ListEnd::kPutBack : ListEnd::kNone;
    case EK_ELSE: case EK_FOR: case EK_FOREACH: case EK_USING:
      return keyword == KW_END ? ListEnd::kPutBack : ListEnd::kNone;
    case EK_WHILE: {
      // A do loop's body ends at "when", which ParseDo then expects. This is why isDo must be set
      // before the body is parsed.
      int32_t closing = static_cast<IElemWhile*>(owner)->isDo ? KW_WHEN : KW_END;
      return keyword == closing ? ListEnd::kPutBack : ListEnd::kNone;
    }
    case EK_CASE:
      // A case body also stops at the next case or else, so ParseSelect's loop sees the next
      // branch.
      return keyword == KW_CASE || keyword == KW_ELSE || keyword == KW_END ? ListEnd::kPutBack
                                                                           : ListEnd::kNone;
    case EK_TRY:
      // The try body ends at catch, which ParseTry expects next. Only catch stops it, so an end or
      // else inside it falls through to the other-token path.
      return keyword == KW_CATCH ? ListEnd::kPutBack : ListEnd::kNone;
    default:
      // Any other owner consumes its end here.
      return keyword == KW_END ? ListEnd::kConsume : ListEnd::kNone;
  }
}

// These keywords start a statement that ParseStatement dispatches. All other tokens go to
// ParseOtherToken.
bool StartsStatement(int32_t keyword) {
  switch (keyword) {
    case KW_IF: case KW_FOR: case KW_EACH: case KW_DO: case KW_WHILE: case KW_USING:
    case KW_SELECT: case KW_TRY: case KW_CONTINUE: case KW_BREAK: case KW_RETURN: case KW_THROW:
    case KW_VAR:
      return true;
    default:
      return false;
  }
}

// This is the same range CollectExpression keeps inside an expression, so these keywords may also
// start one.
bool IsLiteralWord(int32_t keyword) { return keyword >= KW_NULL && keyword <= KW_SUPER; }

}  // namespace

// Returns true at the end of the tokens, so an unclosed block is reported by the caller's
// ExpectKey, not here. A statement keyword is put back because each statement parser expects its
// own keyword again.
bool TTreeBuilder::ParseStatements(IElem* owner, const sobject<IElemBlock>& block) {
  for (;;) {
    IToken token = NextToken();
    if (token.kind == TK_DUMMY) return true;
    if (token.kind == TK_KEY) {
      ListEnd end = TerminatorFor(owner, token.keyword);
      if (end == ListEnd::kPutBack) PutBack();
      if (end != ListEnd::kNone) return true;
      if (StartsStatement(token.keyword)) {
        PutBack();
        if (!ParseStatement(token, block)) return false;
        continue;
      }
    }
    if (!ParseOtherToken(owner, token, block)) return false;
  }
}

namespace {

// Counts a statement that holds a block for as long as it is parsed.
class NestedStatement {
 public:
  NestedStatement(int32_t& nesting, const IToken& keyword) : nesting_(nesting) {
    // The check runs before the increment, so nesting * kStatementLevels never exceeds kMaxNesting
    // - kOuterLevels. BuildExpression's allowance therefore stays at zero or above.
    if ((nesting_ + 1) * kStatementLevels > kMaxNesting - kOuterLevels) {
      ThrowNear(keyword.line, keyword.column, kTooDeepNesting, keyword.cursor, kParserExcerpt);
    }
    ++nesting_;
  }
  // The count is restored also when a compile error leaves the statement early.
  ~NestedStatement() { --nesting_; }
  NestedStatement(const NestedStatement&) = delete;
  NestedStatement& operator=(const NestedStatement&) = delete;

 private:
  int32_t& nesting_;
};

}  // namespace

bool TTreeBuilder::ParseStatement(const IToken& keyword, const sobject<IElemBlock>& block) {
  // The guard lives for the whole statement, so statements inside its blocks count one level
  // deeper.
  NestedStatement level(nesting, keyword);
  switch (keyword.keyword) {
    case KW_IF: return ParseInto<IElemIf>(block->items, &TTreeBuilder::ParseIf);
    case KW_FOR: return ParseInto<IElemFor>(block->items, &TTreeBuilder::ParseFor);
    case KW_EACH: return ParseInto<IElemForeach>(block->items, &TTreeBuilder::ParseEach);
    case KW_DO: return ParseInto<IElemWhile>(block->items, &TTreeBuilder::ParseDo);
    case KW_WHILE: return ParseInto<IElemWhile>(block->items, &TTreeBuilder::ParseWhile);
    case KW_USING: return ParseInto<IElemUsing>(block->items, &TTreeBuilder::ParseUsing);
    case KW_SELECT: return ParseInto<IElemSelect>(block->items, &TTreeBuilder::ParseSelect);
    case KW_TRY: return ParseInto<IElemTry>(block->items, &TTreeBuilder::ParseTry, &keyword);
    case KW_CONTINUE:
      return ParseInto<IElemContinue>(block->items, &TTreeBuilder::ParseContinue, &keyword);
    case KW_BREAK: return ParseInto<IElemBreak>(block->items, &TTreeBuilder::ParseBreak, &keyword);
    case KW_RETURN: return ParseInto<IElemReturn>(block->items, &TTreeBuilder::ParseReturn, &keyword);
    case KW_THROW: return ParseInto<IElemThrow>(block->items, &TTreeBuilder::ParseThrow, &keyword);
    case KW_VAR: return ParseInto<IElemVar>(block->items, &TTreeBuilder::ParseVar);
    default: return true;
  }
}

bool TTreeBuilder::ParseOtherToken(IElem* owner, const IToken& token,
                                   const sobject<IElemBlock>& block) {
  // Declarations of classes and functions are taken only in the module's own list.
  bool atTop = owner->GetKind() == EK_MODULE;
  if (atTop && (IsKeyToken(token, KW_PUBLIC) || IsKeyToken(token, KW_PRIVATE))) {
    IToken next = NextToken();
    // A modifier at the very end of the tokens is dropped without an error.
    if (next.kind == TK_DUMMY) return true;
    if (!IsKeyToken(next, KW_CLASS) && !IsKeyToken(next, KW_FUNCTION)) {
      ThrowNear(next.line, next.column, "unexpert token,near:", next.cursor, kParserExcerpt);
    }
    // Both PutBacks return to the modifier, so ParseTopDeclaration reads the declaration from its
    // first token.
    PutBack();
    PutBack();
    return ParseTopDeclaration(next.keyword);
  }
  if (atTop && (IsKeyToken(token, KW_CLASS) || IsKeyToken(token, KW_FUNCTION))) {
    PutBack();
    return ParseTopDeclaration(token.keyword);
  }
  // A text token is appended and built as a one-token expression, with no semicolon expected.
  if (token.kind == TK_TEXT) {
    sobject<IElemExpr> text;
    ResetToEmptyExpr(text);
    text->AppendToken(token);
    AppendItem(block->items, static_cast<IElem*>(text.get()));
    return BuildExpression(text);
  }
  // The token is put back so CollectExpression reads it as the expression's first token.
  PutBack();
  // Statement keywords were dispatched before this point, so a keyword here is out of place, such
  // as an else that no if owns.
  if (token.kind == TK_KEY && !IsLiteralWord(token.keyword)) {
    FailNear(sstring::Concat("wrong expression,unexpected key ", TokenText(token)).AppendText(",near:"),
             token);
  }
  sobject<IElemExpr> expr;
  ResetToEmptyExpr(expr);
  // The item is appended before collection, so it is in the block even when collection fails.
  AppendItem(block->items, static_cast<IElem*>(expr.get()));
  if (!CollectExpression(expr, ";")) return false;
  // The semicolon after an expression statement is optional.
  SkipSemicolon();
  return true;
}

bool TTreeBuilder::ParenCondition(sobject<IElemExpr>& holder, const char* missing) {
  // The condition must be non-empty and in parentheses. The inner ")" terminator stops collection
  // at the closing parenthesis, which is then required.
  ExpectSeparator("(", true);
  if (!CollectExpression(holder, ")")) return false;
  if (holder->IsEmpty()) Fail(missing);
  ExpectSeparator(")", true);
  return true;
}

bool TTreeBuilder::ParseIf() {
  sobject<IElemIf> statement = Current<IElemIf>();
  ExpectKey(KW_IF, true);
  if (!ParenCondition(statement->cond, "if missing condition expression")) return false;
  if (!ParseStatements(statement.get(), statement->thenBlock)) return false;
  // There is no "else if": an if inside the else part needs its own end.
  if (ExpectKey(KW_ELSE, false)) {
    IElemElse* elsePart = statement->elsePart.get();
    if (!ParseStatements(elsePart, elsePart->block)) return false;
  }
  // Whichever part's list ran last put end back, so end is read here.
  ExpectKey(KW_END, true);
  return true;
}

// keyword "(" head ")" statements end
bool TTreeBuilder::ParseHeadedBlock(int32_t keyword, sobject<IElemExpr>& head, const char* missing,
                                    IElem* owner, const sobject<IElemBlock>& block) {
  ExpectKey(keyword, true);
  if (!ParenCondition(head, missing)) return false;
  // The owner's kind chooses the list's end; for while and using, end is put back and read on the
  // next line.
  if (!ParseStatements(owner, block)) return false;
  ExpectKey(KW_END, true);
  return true;
}

bool TTreeBuilder::ParseWhile() {
  sobject<IElemWhile> loop = Current<IElemWhile>();
  return ParseHeadedBlock(KW_WHILE, loop->cond, "while missing condition expression", loop.get(),
                          loop->block);
}

bool TTreeBuilder::ParseUsing() {
  sobject<IElemUsing> statement = Current<IElemUsing>();
  return ParseHeadedBlock(KW_USING, statement->expr, "using missing expression", statement.get(),
                          statement->block);
}

bool TTreeBuilder::ParseDo() {
  sobject<IElemWhile> loop = Current<IElemWhile>();
  loop->isDo = 1;  // before the body: the list of a do loop ends at "when"
  ExpectKey(KW_DO, true);
  if (!ParseStatements(loop.get(), loop->block)) return false;
  ExpectKey(KW_WHEN, true);
  if (!ParenCondition(loop->cond, "do missing condition expression")) return false;
  // A semicolon after "when (...)" is optional.
  ExpectSeparator(";", false);
  return true;
}

bool TTreeBuilder::ParseFor() {
  sobject<IElemFor> loop = Current<IElemFor>();
  ExpectKey(KW_FOR, true);
  ExpectSeparator("(", true);
  // The init part may be empty; its ";" is put back and then required.
  if (!CollectExpression(loop->init, ";")) return false;
  ExpectSeparator(";", true);
  // The peek records the condition's first token, whose position the default "true" borrows.
  loop->token = NextToken();
  PutBack();
  if (!CollectExpression(loop->cond, ";")) return false;
  // Example: in "for (i = 0; ; i++)" the condition is empty. "true" is appended with the position
  // of the ";" that ended the condition.
  if (loop->cond->IsEmpty()) {
    // An empty condition holds "true"; the tree is not built again, so it stays without root.
    IToken always;
    always.kind = TK_KEY;
    always.keyword = KW_TRUE;
    always.line = loop->token.line;
    always.column = loop->token.column;
    loop->cond->AppendToken(always);
  }
  ExpectSeparator(";", true);
  // The step ends at the ")" at depth 0.
  if (!CollectExpression(loop->step, ")")) return false;
  ExpectSeparator(")", true);
  if (!ParseStatements(loop.get(), loop->block)) return false;
  ExpectKey(KW_END, true);
  return true;
}

bool TTreeBuilder::ParseEach() {
  sobject<IElemForeach> loop = Current<IElemForeach>();
  ExpectKey(KW_EACH, true);
  ExpectSeparator("(", true);
  IToken name;
  // The loop variable must be a single identifier followed by a comma and then the collection
  // expression.
  ExpectIdentity(name);
  loop->name = TokenText(name);
  ExpectSeparator(",", true);
  if (!CollectExpression(loop->expr, ")")) return false;
  ExpectSeparator(")", true);
  if (!ParseStatements(loop.get(), loop->block)) return false;
  ExpectKey(KW_END, true);
  return true;
}

bool TTreeBuilder::ParseSelect() {
  sobject<IElemSelect> select = Current<IElemSelect>();
  ExpectKey(KW_SELECT, true);
  if (!ParenCondition(select->expr, "select missing condition expression")) return false;
  for (;;) {
    IToken token = NextToken();
    // Each turn reads either end, a case with a parenthesised value, or the final else.
    if (IsKeyToken(token, KW_END)) return true;
    if (token.kind != TK_DUMMY) PutBack();
    token = NextToken();
    sobject<IElemCase> branch;
    ResetToNew(branch);
    if (IsKeyToken(token, KW_CASE)) {
      // The branch is appended before its value is parsed.
      AppendItem(select->cases, branch.get());
      if (!ParenCondition(branch->expr, "case missing condition expression")) return false;
      if (!ParseStatements(branch.get(), branch->block)) return false;
      continue;
    }
    if (token.kind != TK_DUMMY) PutBack();
    // The else branch is the last one: only "end" may follow it.
    if (!ExpectKey(KW_ELSE, false)) Fail("wrong select statement");
    branch->isElse = 1;
    AppendItem(select->cases, branch.get());
    if (!ParseStatements(branch.get(), branch->block)) return false;
    ExpectKey(KW_END, true);
    return true;
  }
}

bool TTreeBuilder::ParseTry() {
  sobject<IElemTry> statement = Current<IElemTry>();
  ExpectKey(KW_TRY, true);
  if (!ParseStatements(statement.get(), statement->block)) return false;
  IElemCatch* handler = statement->catchPart.get();
  // The catch token is peeked to give the handler its position before it is required.
  handler->token = NextToken();
  PutBack();
  ExpectKey(KW_CATCH, true);
  // The parentheses are optional. When present they must hold "var" and one identifier.
  if (ExpectSeparator("(", false)) {
    ExpectKey(KW_VAR, true);
    IToken name;
    ExpectIdentity(name);
    handler->name = TokenText(name);
    ExpectSeparator(")", true);
    // The caught value is the handler's first variable.
    sobject<IElemVar> caught;
    ResetToNew(caught);
    caught->name = handler->name;
    caught->token = name;
    AppendItem(handler->block->items, static_cast<IElem*>(caught.get()));
  }
  // ParseTry expects no end after the handler, so the closing end is whatever ends this list.
  return ParseStatements(handler, handler->block);
}

bool TTreeBuilder::ParseThrow() {
  sobject<IElemThrow> statement = Current<IElemThrow>();
  ExpectKey(KW_THROW, true);
  if (!CollectExpression(statement->expr, ";")) return false;
  // One ";" is required, and one more right after it is skipped if present.
  ExpectSeparator(";", true);
  SkipSemicolon();
  return true;
}

bool TTreeBuilder::ParseJump(int32_t keyword) {
  // continue and break take no expression, and their semicolon is required.
  ExpectKey(keyword, true);
  ExpectSeparator(";", true);
  return true;
}

bool TTreeBuilder::ParseContinue() { return ParseJump(KW_CONTINUE); }

bool TTreeBuilder::ParseBreak() { return ParseJump(KW_BREAK); }

bool TTreeBuilder::ParseReturn() {
  sobject<IElemReturn> statement = Current<IElemReturn>();
  ExpectKey(KW_RETURN, true);
  // The expression may be empty, and the semicolon is optional.
  if (!CollectExpression(statement->expr, ";")) return false;
  SkipSemicolon();
  return true;
}
