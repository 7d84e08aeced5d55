// The lexer's token record and the keyword, separator and operator tables every stage reads.
#pragma once

#include <cstdint>

#include "common/script_object.h"
#include "common/sstring.h"

enum TokenKind : int32_t {
  TK_DUMMY = 0,
  TK_TEXT = 1,
  TK_IDENTITY = 2,
  TK_LITERAL = 3,
  TK_OPERATOR = 4,
  TK_SEPERATOR = 5,
  TK_KEY = 6,
};

enum Keyword : int32_t {
  KW_NONE = 0,
  KW_VAR, KW_NULL, KW_TRUE, KW_FALSE, KW_THIS, KW_SUPER, KW_IF, KW_ELSE, KW_END, KW_FOR,
  KW_DO, KW_WHEN, KW_WHILE, KW_SELECT, KW_CASE, KW_BREAK, KW_CONTINUE, KW_EACH, KW_FUNCTION,
  KW_RETURN, KW_TRY, KW_CATCH, KW_THROW, KW_PUBLIC, KW_PRIVATE, KW_CLASS, KW_USING,
  KW_COUNT,
};

enum Separator : int32_t {
  SEP_NONE = 0,
  SEP_COMMA, SEP_DOT, SEP_LPAREN, SEP_RPAREN, SEP_LBRACKET, SEP_RBRACKET, SEP_LBRACE,
  SEP_RBRACE, SEP_CODE_OPEN, SEP_COLON, SEP_SEMICOLON, SEP_QUESTION,
  SEP_COUNT,
};

// A compound assignment's code is this plus the code of its base operator.
constexpr int32_t kCompoundBase = OP_ASSIGN;
constexpr int32_t CompoundOf(int32_t base) { return kCompoundBase + base; }

// Object literal payloads: markers, never pointers.
enum ObjectMarker : uint64_t { OBJ_NULL = 0, OBJ_THIS = 1, OBJ_SUPER = 2 };

// The token's bytes inside the page source, which must outlive the token.
struct TextSlice {
  const char* source = nullptr;
  int32_t offset = 0;
  int32_t length = 0;

  const char* begin() const { return source ? source + offset : nullptr; }
};

// A plain record copied field by field; nothing it points to is counted. A page holds
// several copies of each of its tokens while it compiles, so the small fields are narrow.
class IToken {
 public:
  int32_t line = 0;
  int32_t column = 0;
  const char* cursor = nullptr;  // where error excerpts start
  TextSlice text;
  int8_t kind = TK_DUMMY;
  int8_t keyword = KW_NONE;
  int8_t callMark = 0;  // 1: call without arguments, 2: call with arguments
  int8_t separator = SEP_NONE;
  int16_t op = 0;
  _vm_data value = MakeVm(VT_NONE);
};
static_assert(KW_COUNT <= INT8_MAX && SEP_COUNT <= INT8_MAX, "token fields too narrow");

// The spelling tables; an index outside a table gives "".
const char* KeywordSpelling(int32_t keyword);
const char* SeparatorSpelling(int32_t separator);
const char* OperatorSpelling(int32_t code);
const char* TokenKindName(int32_t kind);

// The keyword index of exactly these bytes, 0 when they are no keyword.
int32_t FindKeyword(const char* text, int32_t length);

inline bool IsKeyToken(const IToken& t, int32_t keyword) {
  return t.kind == TK_KEY && t.keyword == keyword;
}
inline bool IsSeparator(const IToken& t, int32_t separator) {
  return t.kind == TK_SEPERATOR && t.separator == separator;
}
inline bool IsOperator(const IToken& t, int32_t code) {
  return t.kind == TK_OPERATOR && t.op == code;
}

// True when the token is an operator spelled exactly so (compound spellings included).
bool IsOperatorToken(const IToken& token, const char* spelling);
bool IsSeparatorToken(const IToken& token, const char* spelling);
// The first operator table index spelled so; 0 for "", "!=", compound and unknown spellings.
int32_t OperatorCodeOf(const sstring& spelling);
