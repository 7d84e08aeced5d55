// TLex: turns one page template into tokens: page text outside "@{" ... "}", code inside.
// Text, identifiers and comments are walked by character, so a double-byte character's second
// byte never stands for "@", "{" or "}".
#pragma once

#include <cstdint>
#include <vector>

#include "script/compiler/token.h"

class TLex {
 public:
  // False only for a null source; faults throw CCompileException* and keep the tokens made so far.
  bool Tokenize(const char* source);

  const std::vector<IToken>& Tokens() const { return tokens; }
  // Once the parser is done with them: its tree holds copies of what it needs.
  void ReleaseTokens() { std::vector<IToken>().swap(tokens); }

 private:
  void Advance();
  void AdvanceCharacter();
  void AddToken(const IToken& token);
  IToken MakeToken(int32_t kind, int32_t tokenLine, int32_t tokenColumn, const char* cursor) const;
  TextSlice Slice(const char* start, const char* end) const;
  [[noreturn]] void Fail(const char* prefix, const char* near);
  [[noreturn]] void FailAt(int32_t atLine, int32_t atColumn, const char* prefix, const char* near);

  bool ScanText();
  bool ScanComment();
  bool ScanSeparator();
  bool ScanOperator();
  bool ScanChar();
  bool ScanString();
  bool ScanNumber();
  bool ScanIdentifier();

  std::vector<IToken> tokens;
  int32_t line = 1;
  int32_t column = 1;
  bool codeMode = false;
  int32_t codeDepth = 0;
  const char* source = nullptr;
  const char* cursor_ = nullptr;
  const char* end_ = nullptr;  // the source's terminating zero byte
  int32_t startLine_ = 1;  // where the token being scanned began
  int32_t startColumn_ = 1;
};
