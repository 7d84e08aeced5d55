// The token tables and the token comparisons shared by the parser and the generator.
#include "script/compiler/token.h"

#include <cstring>

#include "script/compiler/expr_item.h"

namespace {

// Each table is indexed by its enum, and index 0 holds "" for the none value.
const char* const kKeywords[KW_COUNT] = {
    "",       "var",   "null",    "true",   "false",  "this",     "super",
    "if",     "else",  "end",     "for",    "do",     "when",     "while",
    "select", "case",  "break",   "continue", "each", "function", "return",
    "try",    "catch", "throw",   "public", "private", "class",   "using",
};

const char* const kSeparators[SEP_COUNT] = {
    "", ",", ".", "(", ")", "[", "]", "{", "}", "@{", ":", ";", "?",
};

// Compound codes lie above OP_ASSIGN, beyond this table, so OperatorSpelling gives "" for them.
const char* const kOperators[OP_ASSIGN + 1] = {
    "",  "+",  "-",  "*",  "/",  "%", "&",  "|",  "~", "^",  "&&", "||",
    "!", "++", "--", "<<", ">>", "<", "<=", ">", ">=", "==", "<>", "=",
};

const char* const kKindNames[] = {"dummy", "text", "identity", "literal", "operator", "seperator",
                                  "key"};

}  // namespace

const char* KeywordSpelling(int32_t keyword) {
  return keyword > 0 && keyword < KW_COUNT ? kKeywords[keyword] : "";
}

const char* SeparatorSpelling(int32_t separator) {
  return separator > 0 && separator < SEP_COUNT ? kSeparators[separator] : "";
}

const char* OperatorSpelling(int32_t code) {
  return code > 0 && code <= OP_ASSIGN ? kOperators[code] : "";
}

const char* TokenKindName(int32_t kind) {
  return kind >= TK_DUMMY && kind <= TK_KEY ? kKindNames[kind] : "";
}

int32_t FindKeyword(const char* text, int32_t length) {
  // The lengths must match exactly, so "end" matches but "ending" does not. The search starts at
  // 1, so empty text gives KW_NONE.
  for (int32_t i = 1; i < KW_COUNT; ++i) {
    if (static_cast<int32_t>(std::strlen(kKeywords[i])) == length &&
        std::memcmp(kKeywords[i], text, length) == 0) {
      return i;
    }
  }
  return KW_NONE;
}

bool IsOperatorToken(const IToken& token, const char* spelling) {
  if (token.kind != TK_OPERATOR || !spelling) return false;
  // The token's own source text is compared, so compound spellings such as "+=" match too.
  return std::strcmp(TokenText(token).c_str(), spelling) == 0;
}

bool IsSeparatorToken(const IToken& token, const char* spelling) {
  if (token.kind != TK_SEPERATOR || !spelling) return false;
  // A separator is compared by the table spelling of its code, not by its source text.
  return std::strcmp(SeparatorSpelling(token.separator), spelling) == 0;
}

int32_t OperatorCodeOf(const sstring& spelling) {
  // The scan starts at index 0, which is "", so an empty spelling gives 0, the same as an unknown
  // one.
  for (int32_t i = 0; i <= OP_ASSIGN; ++i) {
    if (std::strcmp(kOperators[i], spelling.c_str()) == 0) return i;
  }
  return 0;
}
