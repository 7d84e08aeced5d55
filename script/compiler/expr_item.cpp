// Expression items, their copies and argument lists, and the text of a token.
#include "script/compiler/expr_item.h"

#include <string>

#include "script/compiler/string_literal.h"
#include "script/runtime/operators.h"

// The kind becomes TK_LITERAL so that generation takes the item as a literal; left and right are
// left as they were.
void IExprItem::BecomeLiteral(const _vm_data& result) {
  folded_ = result;
  token.kind = TK_LITERAL;
  token.value = folded_;
}

// Recurses through both children, copying each token and folded value; an empty child stays empty.
sobject<IExprItem> Clone(const IExprItem* item) {
  if (!item) return sobject<IExprItem>();
  sobject<IExprItem> copy(new IExprItem(item->token));
  copy->folded_ = item->folded_;
  copy->left = Clone(item->left.get());
  copy->right = Clone(item->right.get());
  return copy;
}

// Flattens the comma tree of an argument list. Commas group from the left, so f(a, b, c) holds
// ((a, b), c), and walking left before right yields a, b, c.
void CollectArguments(IExprItem* item, ExprItemList& out) {
  if (!item || item->token.kind == TK_DUMMY) return;
  if (IsSeparator(item->token, SEP_COMMA)) {
    CollectArguments(item->left.get(), out);
    CollectArguments(item->right.get(), out);
    return;
  }
  out.Append(item);
}

int32_t OperatorPrecedence(const IToken& token) {
  // The dummy marker gets the loosest level of all.
  if (token.kind == TK_DUMMY) return 1000;
  if (IsSeparator(token, SEP_DOT)) return 1;
  // A call '(' sits between the dot and the other brackets.
  if (token.callMark > 0) return 2;
  if (token.kind == TK_SEPERATOR) {
    switch (token.separator) {
      case SEP_LPAREN: case SEP_RPAREN: case SEP_LBRACKET: case SEP_RBRACKET:
      case SEP_LBRACE: case SEP_RBRACE:
        return 3;
      case SEP_COLON: return 10;
      case SEP_QUESTION: return 11;
      case SEP_COMMA: return 12;
      default: return 0;
    }
  }
  if (token.kind != TK_OPERATOR) return 0;
  // Plain and compound assignments share one level, since every compound code lies above
  // OP_ASSIGN.
  if (token.op >= OP_ASSIGN) return 9;
  switch (token.op) {
    case OP_MUL: case OP_DIV: case OP_MOD: case OP_BITAND: case OP_BITOR: case OP_XOR:
    case OP_BITNOT: case OP_SHL: case OP_SHR: case OP_INC: case OP_DEC:
      return 4;
    case OP_ADD: case OP_SUB: return 5;
    case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE: return 6;
    case OP_NOT: return 7;
    case OP_AND: case OP_OR: return 8;
    default: return 0;
  }
}

namespace {

sstring SliceText(const TextSlice& slice) {
  if (!slice.source || slice.length <= 0) return sstring();
  return sstring(std::string(slice.begin(), slice.length).c_str());
}

sstring OperatorText(int32_t code) {
  // A compound code is spelled as its base operator, found by subtracting kCompoundBase, followed
  // by '='.
  if (code > OP_ASSIGN) return sstring::ConcatText(OperatorSpelling(code - kCompoundBase), "=");
  return sstring(OperatorSpelling(code));
}

sstring LiteralText(const IToken& token) {
  const _vm_data& v = token.value;
  switch (v.type) {
    case VT_STRING: {
      // A folded string carries its text in the payload; a scanned one in its slice.
      if (v.s) return sstring(TextOf(v.s));
      // A string with neither a payload nor source text reads as empty.
      if (!token.text.source || token.text.length <= 0) return sstring();
      return sstring(DecodeLiteral(token.text.begin(), static_cast<size_t>(token.text.length)).c_str());
    }
    // Any object marker other than this or super reads as null.
    case VT_OBJECT:
      if (v.raw == OBJ_THIS) return "this";
      if (v.raw == OBJ_SUPER) return "super";
      return "null";
    case VT_BOOL: return v.b ? "true" : "false";
    default: return ValueText(v);
  }
}

}  // namespace

sstring TokenText(const IToken& token) {
  switch (token.kind) {
    case TK_KEY: return KeywordSpelling(token.keyword);
    case TK_SEPERATOR: return SeparatorSpelling(token.separator);
    case TK_OPERATOR: return OperatorText(token.op);
    case TK_LITERAL: return LiteralText(token);
    // Identifiers, page text and any other kind read their source slice.
    default: return SliceText(token.text);
  }
}
