// The lexer: one pass over the page bytes, each scanner tried in a fixed order.
#include "script/compiler/lexer.h"

#include <charconv>
#include <cstdlib>
#include <system_error>
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "script/compiler/messages.h"
#include "script/compiler/string_literal.h"
#include "script/runtime/compile_exception.h"
#include "script/runtime/operators.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Reads p[1] only when p[0] is '@', so a lone '@' just before the terminating zero byte reads no
// further.
bool StartsCode(const char* p) { return p[0] == '@' && p[1] == '{'; }

// The zero test is needed because strchr also finds the zero byte that ends its set; '?' and '@'
// are not in the set, so an identifier scan runs on through them.
bool IsStopByte(char c) {
  return c != 0 && std::strchr("+-*/%<>[]|&~!=,.(){}^\\:;\"' \t\r\n", c) != nullptr;
}

int32_t SeparatorOfByte(char c) {
  switch (c) {
    case ',': return SEP_COMMA;
    case '.': return SEP_DOT;
    case ';': return SEP_SEMICOLON;
    case '(': return SEP_LPAREN;
    case ')': return SEP_RPAREN;
    case '[': return SEP_LBRACKET;
    case ']': return SEP_RBRACKET;
    case '{': return SEP_LBRACE;
    case '}': return SEP_RBRACE;
    case ':': return SEP_COLON;
    case '?': return SEP_QUESTION;
    default: return SEP_NONE;
  }
}

// One operator spelling and the code its token carries; ScanOperator takes the first entry of the
// table whose spelling starts at the cursor, so "<<=x" gives the compound shift and "<>" gives the
// same code as "!=".
struct OperatorForm {
  const char* spelling;
  int32_t code;
};

// Longer spellings first wherever one is the start of another.
const OperatorForm kOperatorForms[] = {
    {"++", OP_INC},
    {"+=", CompoundOf(OP_ADD)},
    {"+", OP_ADD},
    {"--", OP_DEC},
    {"-=", CompoundOf(OP_SUB)},
    {"-", OP_SUB},
    {"*=", CompoundOf(OP_MUL)},
    {"*", OP_MUL},
    {"/=", CompoundOf(OP_DIV)},
    {"/", OP_DIV},
    {"%=", CompoundOf(OP_MOD)},
    {"%", OP_MOD},
    {"&&=", CompoundOf(OP_AND)},
    {"&&", OP_AND},
    {"&=", CompoundOf(OP_BITAND)},
    {"&", OP_BITAND},
    {"||=", CompoundOf(OP_OR)},
    {"||", OP_OR},
    {"|=", CompoundOf(OP_BITOR)},
    {"|", OP_BITOR},
    {"~", OP_BITNOT},
    {"^=", CompoundOf(OP_XOR)},
    {"^", OP_XOR},
    {"!=", OP_NE},
    {"!", OP_NOT},
    {"<<=", CompoundOf(OP_SHL)},
    {"<<", OP_SHL},
    {"<=", OP_LE},
    {"<>", OP_NE},
    {"<", OP_LT},
    {">>=", CompoundOf(OP_SHR)},
    {">>", OP_SHR},
    {">=", OP_GE},
    {">", OP_GT},
    {"==", OP_EQ},
    {"=", OP_ASSIGN},
};

}  // namespace

// Resets all scanning state, so one TLex can tokenize several pages; a null source returns false
// with no tokens. Comments are tried before operators so "//" is not a division, and operators
// before numbers so ScanOperator can refuse a sign that ScanNumber then takes.
bool TLex::Tokenize(const char* text) {
  tokens.clear();
  line = 1;
  column = 1;
  codeMode = false;
  codeDepth = 0;
  source = text;
  cursor_ = text;
  if (!text) return false;
  end_ = text + std::strlen(text);
  while (*cursor_ != 0) {
    startLine_ = line;
    startColumn_ = column;
    if (!codeMode && ScanText()) continue;
    if (IsBlank(*cursor_)) {
      Advance();
      continue;
    }
    if (ScanComment() || ScanSeparator() || ScanOperator() || ScanChar() || ScanString() ||
        ScanNumber() || ScanIdentifier()) {
      continue;
    }
    // Named as the byte it is: a lead byte of a GBK character is 0xD6, not 0xFFFFFFD6.
    const unsigned value = static_cast<unsigned char>(*cursor_);
    // Reached for a byte no scanner takes: a control byte up to 10 other than tab and line feed,
    // or any byte from 0x80 up, which ScanIdentifier reads as negative.
    ThrowCompileError(startLine_, startColumn_, sstring::FromFormat("Unknown char:0x%02X", value));
  }
  return true;
}

// A line feed belongs to the line after it, at column 1.
void TLex::Advance() {
  if (*cursor_ == 0) return;
  ++cursor_;
  ++column;
  if (*cursor_ == '\n') {
    ++line;
    column = 1;
  }
}

// Both bytes of a double-byte character: its second byte is never a stop byte or a marker.
void TLex::AdvanceCharacter() {
  for (size_t n = platform::AnsiCharLength(cursor_, static_cast<size_t>(end_ - cursor_)); n > 0; --n) Advance();
}

// "@{" never becomes a token: it switches to code mode with depth 1, and a second "@{" inside code
// is refused. The "}" that brings the depth to 0 is dropped too and returns to page text; every
// other token is stored.
void TLex::AddToken(const IToken& token) {
  if (IsSeparator(token, SEP_CODE_OPEN)) {
    if (codeMode) ThrowCompileError(token.line, token.column, "嵌套的@{");
    codeMode = true;
    codeDepth = 1;
    return;
  }
  if (IsSeparator(token, SEP_RBRACE)) {
    // "{" never raises the depth, so the first "}" closes the code block.
    if (--codeDepth == 0) {
      codeMode = false;
      return;
    }
  }
  tokens.push_back(token);
}

// Fills only kind, position and cursor; each scanner adds the text or value it needs.
IToken TLex::MakeToken(int32_t kind, int32_t tokenLine, int32_t tokenColumn,
                       const char* cursor) const {
  IToken token;
  token.kind = kind;
  token.line = tokenLine;
  token.column = tokenColumn;
  token.cursor = cursor;
  return token;
}

// Stores the source pointer with an offset and a length rather than a copy, so the tokens need the
// source to outlive them.
TextSlice TLex::Slice(const char* start, const char* end) const {
  TextSlice slice;
  slice.source = source;
  slice.offset = static_cast<int32_t>(start - source);
  slice.length = static_cast<int32_t>(end - start);
  return slice;
}

// Fail reports the current position, where scanning stopped; FailAt takes the position the caller
// gives, usually where the token began.
void TLex::Fail(const char* prefix, const char* near) { FailAt(line, column, prefix, near); }

void TLex::FailAt(int32_t atLine, int32_t atColumn, const char* prefix, const char* near) {
  ThrowNear(atLine, atColumn, prefix, near, kLexerExcerpt);
}

bool TLex::ScanText() {
  if (StartsCode(cursor_)) return false;
  const char* start = cursor_;
  while (*cursor_ != 0 && !StartsCode(cursor_)) AdvanceCharacter();
  // Page text takes the position where its scan stopped.
  IToken token = MakeToken(TK_TEXT, line, column, start);
  token.text = Slice(start, cursor_);
  AddToken(token);
  return true;
}

bool TLex::ScanComment() {
  if (cursor_[0] != '/') return false;
  if (cursor_[1] == '/') {
    while (*cursor_ != 0 && *cursor_ != '\n') AdvanceCharacter();
    Advance();
    return true;
  }
  if (cursor_[1] != '*') return false;
  Advance();
  Advance();
  while (*cursor_ != 0 && !(cursor_[0] == '*' && cursor_[1] == '/')) AdvanceCharacter();
  if (*cursor_ == 0) Fail("multi comment is not complete,near:", cursor_);
  Advance();
  Advance();
  return true;
}

// For "@{" the cursor first moves to the "{", so the token's column and cursor are those of the
// brace; the following Advance moves past it.
bool TLex::ScanSeparator() {
  int32_t separator = SeparatorOfByte(*cursor_);
  if (StartsCode(cursor_)) {
    Advance();  // "@{" stands at its "{"
    separator = SEP_CODE_OPEN;
  }
  if (separator == SEP_NONE) return false;
  IToken token = MakeToken(TK_SEPERATOR, line, column, cursor_);
  token.separator = separator;
  Advance();
  AddToken(token);
  return true;
}

// Only an empty token list or an operator token just before lets a sign go to ScanNumber: "x=-5"
// gives the literal -5, "x-5" gives a minus, and after a separator such as "(" the sign also stays
// an operator. The token's position is where the operator began and its cursor is just past it.
bool TLex::ScanOperator() {
  for (const OperatorForm& form : kOperatorForms) {
    size_t length = std::strlen(form.spelling);
    if (std::strncmp(cursor_, form.spelling, length) != 0) continue;
    // A sign right before digits binds to the number unless an operand precedes it.
    bool sign = form.code == OP_ADD || form.code == OP_SUB;
    if (sign && IsDigit(cursor_[1]) && (tokens.empty() || tokens.back().kind == TK_OPERATOR)) {
      return false;
    }
    for (size_t i = 0; i < length; ++i) Advance();
    IToken token = MakeToken(TK_OPERATOR, startLine_, startColumn_, cursor_);
    token.op = form.code;
    AddToken(token);
    return true;
  }
  return false;
}

// Exactly one byte between the quotes is taken, so an escape or a double-byte character fails at
// the byte after the first; cursor_[2] is read only after the zero test, as FailAt never returns.
// The byte is stored as int8_t, so bytes from 0x80 are negative, and the token's cursor is at the
// closing quote.
bool TLex::ScanChar() {
  if (*cursor_ != '\'') return false;
  if (cursor_[1] == 0) FailAt(startLine_, startColumn_, "char is normal end", nullptr);
  if (cursor_[2] != '\'') FailAt(startLine_, startColumn_, "wrong char format,near:", cursor_ + 2);
  char value = cursor_[1];
  Advance();
  Advance();
  IToken token = MakeToken(TK_LITERAL, startLine_, startColumn_, cursor_);
  token.value = VmChar(static_cast<int8_t>(value));
  Advance();
  AddToken(token);
  return true;
}

// The token takes the position and cursor of the closing quote, and its text is the bytes between
// the quotes.
bool TLex::ScanString() {
  if (*cursor_ != '"') return false;
  Advance();
  const char* start = cursor_;
  // A quote closes the string unless an escape holds it.
  while (*cursor_ != 0 && *cursor_ != '"') {
    for (size_t n = LiteralPieceLength(cursor_, static_cast<size_t>(end_ - cursor_)); n > 0; --n) Advance();
  }
  // Escapes stay undecoded until TokenText; the payload stays empty.
  IToken token = MakeToken(TK_LITERAL, line, column, cursor_);
  token.text = Slice(start, cursor_);
  token.value = MakeVm(VT_STRING);
  Advance();
  AddToken(token);
  return true;
}

// A sign reaches here only when ScanOperator refused it; the position recorded is that of the
// first digit, after the sign. A "." after the digits makes a double even with no digits after it,
// so "1." gives 1.0.
bool TLex::ScanNumber() {
  bool hasSign = *cursor_ == '+' || *cursor_ == '-';
  bool negative = *cursor_ == '-';
  if (!IsDigit(cursor_[hasSign ? 1 : 0])) return false;
  if (hasSign) Advance();
  int32_t numberLine = line;
  int32_t numberColumn = column;
  const char* digits = cursor_;
  while (IsDigit(*cursor_)) Advance();
  int32_t type = VT_INT;
  if (*cursor_ == '.') {
    type = VT_DOUBLE;
    Advance();
    while (IsDigit(*cursor_)) Advance();
  } else if (*cursor_ == 'l' || *cursor_ == 'L') {
    type = VT_LONG;
    Advance();
  } else if (cursor_ - digits > 9) {
    FailAt(numberLine, numberColumn, "too large integer,near:", digits);
  }
  std::string text = negative ? "-" : "";
  text.append(digits, cursor_);
  IToken token = MakeToken(TK_LITERAL, numberLine, numberColumn, cursor_);
  if (type == VT_DOUBLE) {
    token.value = VmDouble(std::strtod(text.c_str(), nullptr));
  } else if (type == VT_LONG) {
    // A long past the int64 range is refused as an int past its range is, never clamped.
    int64_t value = 0;
    const char* end = text.data() + text.size() - 1;  // before the suffix letter
    // The sign is part of the text, so "-9223372036854775808L" is accepted while
    // "9223372036854775808L" is out of range and refused.
    if (std::from_chars(text.data(), end, value).ec != std::errc()) {
      FailAt(numberLine, numberColumn, "too large integer,near:", digits);
    }
    token.value = VmLong(value);
  } else {
    token.value = VmInt(static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10)));
  }
  AddToken(token);
  return true;
}

bool TLex::ScanIdentifier() {
  // Bytes up to 10 and, read as signed, every byte from 0x80 are refused here, so an identifier
  // starts with an ASCII byte; its later bytes may be double-byte characters, walked whole.
  if (static_cast<signed char>(*cursor_) <= 10) return false;
  const char* start = cursor_;
  while (*cursor_ != 0 && !IsStopByte(*cursor_)) AdvanceCharacter();
  // Happens when the first byte is a stop byte no earlier scanner takes, such as a backslash.
  if (cursor_ == start) {
    FailAt(startLine_, startColumn_, "错误的标识符！可能前面的元素有错,near:", start);
  }
  IToken token = MakeToken(TK_IDENTITY, startLine_, startColumn_, start);
  token.text = Slice(start, cursor_);
  token.keyword = FindKeyword(start, token.text.length);
  // null, true, false, this and super get their value here; any other keyword turns the token into
  // TK_KEY, and a plain name keeps TK_IDENTITY.
  switch (token.keyword) {
    case KW_NONE: break;
    case KW_NULL: token.value = MakeVm(VT_OBJECT, OBJ_NULL); break;
    case KW_TRUE: token.value = VmBool(true); break;
    case KW_FALSE: token.value = VmBool(false); break;
    case KW_THIS: token.value = MakeVm(VT_OBJECT, OBJ_THIS); break;
    case KW_SUPER: token.value = MakeVm(VT_OBJECT, OBJ_SUPER); break;
    default: token.kind = TK_KEY; break;
  }
  // The range test relies on the literal words being numbered from KW_NULL to KW_SUPER with no
  // other keyword between them.
  if (token.keyword >= KW_NULL && token.keyword <= KW_SUPER) {
    token.kind = TK_LITERAL;
    token.keyword = KW_NONE;  // literal words carry no keyword index
  }
  AddToken(token);
  return true;
}
