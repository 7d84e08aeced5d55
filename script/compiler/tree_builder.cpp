// The parser's token access, its expectations and their messages.
#include "script/compiler/tree_builder.h"

#include <cstring>

#include "script/compiler/expr_item.h"
#include "script/compiler/messages.h"
#include "script/runtime/compile_exception.h"

namespace {

// The excerpt starts at the token's cursor and uses the parser's excerpt length.
sstring NearText(const IToken& token) { return Excerpt(token.cursor, kParserExcerpt); }

}  // namespace

TTreeBuilder::TTreeBuilder(const std::vector<IToken>* tokenArray) : tokens(tokenArray) {}

TTreeBuilder::~TTreeBuilder() {
  current.Reset();
  module.Reset();
}

bool TTreeBuilder::Build() {
  pos = 0;
  // A null token array parses as empty.
  count = tokens ? static_cast<int32_t>(tokens->size()) : 0;
  line = 1;
  column = 1;
  nesting = 0;
  module.Reset();
  // A fresh module on each call lets one builder run Build again.
  ResetToNew(module);
  return ParseModule();
}

// Past the end every routine sees an endless run of default tokens.
IToken TTreeBuilder::NextToken() {
  if (pos >= count) return IToken();
  const IToken& token = (*tokens)[pos++];
  // Fail reports the position of the token read last.
  line = token.line;
  column = token.column;
  return token;
}

void TTreeBuilder::PutBack() {
  // Past the end NextToken does not advance pos, so callers skip PutBack after a default token.
  // Otherwise the last real token would be read again.
  if (pos > 0) --pos;
}

void TTreeBuilder::Fail(const sstring& message) { ThrowCompileError(line, column, message); }

void TTreeBuilder::FailNear(const sstring& prefix, const IToken& token) {
  Fail(sstring::Concat(prefix, NearText(token)));
}

bool TTreeBuilder::ExpectKey(int32_t keyword, bool throwing) {
  IToken token = NextToken();
  if (IsKeyToken(token, keyword)) return true;
  if (throwing) {
    // When throwing, this does not return: Fail raises the compile error with an excerpt near the
    // unexpected token.
    FailNear(sstring::ConcatText("Expect Key：", KeywordSpelling(keyword)).AppendText(",near:"),
             token);
  }
  if (token.kind != TK_DUMMY) PutBack();
  return false;
}

bool TTreeBuilder::ExpectKeyword(IToken& out) {
  IToken token = NextToken();
  // Any keyword is accepted; the caller checks which one it is.
  if (token.kind != TK_KEY) FailNear("Expect key,near:", token);
  out = token;
  return true;
}

bool TTreeBuilder::ExpectSeparator(const char* spelling, bool throwing) {
  IToken token = NextToken();
  if (IsSeparatorToken(token, spelling)) return true;
  if (throwing) {
    sstring near;
    // The text is made from a wide literal; it becomes part of the message that follows the
    // missing spelling.
    WideToText(near, u"',near:");
    FailNear(sstring::ConcatText("missing'", spelling).AppendString(near), token);
  }
  if (token.kind != TK_DUMMY) PutBack();
  return false;
}

bool TTreeBuilder::ExpectIdentity(IToken& out) {
  IToken token = NextToken();
  if (token.kind != TK_IDENTITY) FailNear("expect identity,near:", token);
  out = token;
  return true;
}

bool TTreeBuilder::TryOperator(const char* spelling) {
  IToken token = NextToken();
  // The spelling is compared against the token's text, so compound operators can be tested too.
  if (IsOperatorToken(token, spelling)) return true;
  if (token.kind != TK_DUMMY) PutBack();
  return false;
}

void TTreeBuilder::SkipSemicolon() {
  IToken token = NextToken();
  // At most one semicolon is skipped, and its absence is not an error.
  if (!IsSeparator(token, SEP_SEMICOLON) && token.kind != TK_DUMMY) PutBack();
}
