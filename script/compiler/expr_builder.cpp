// Shunting-yard over the expression's tokens, then a stack machine that links the items.
#include "script/compiler/expr_builder.h"

#include <algorithm>

#include "script/compiler/messages.h"
#include "script/runtime/compile_exception.h"

namespace {

bool IsOpenParen(const IToken& t) { return IsSeparator(t, SEP_LPAREN); }
bool IsOpenBracket(const IToken& t) { return IsSeparator(t, SEP_LBRACKET); }
// These four take one operand, so Combine pops a single item for them and hangs it on the right.
bool IsUnaryOperator(const IToken& t) {
  return t.kind == TK_OPERATOR &&
         (t.op == OP_NOT || t.op == OP_BITNOT || t.op == OP_INC || t.op == OP_DEC);
}

[[noreturn]] void FailAt(const IToken& t, const sstring& message) {
  ThrowCompileError(t.line, t.column, message);
}

// Turns infix tokens into postfix. Operands go straight to out_. Operators and separators wait on
// stack_ until a token that binds no tighter arrives, a closer comes or the input ends.
class OperatorStack {
 public:
  OperatorStack(const std::vector<IToken>& tokens, std::vector<IToken>& postfix)
      : tokens_(tokens), out_(postfix) {
    // Every loop stops at a size of one, so the marker is never compared, moved to the output or
    // popped.
    stack_.emplace_back();  // the dummy bottom marker
  }

  void Run() {
    for (size_t i = 0; i < tokens_.size(); ++i) Take(i);
    // Whatever remains is flushed from the top down; a leftover '(' or '[' had no closer.
    while (stack_.size() > 1) {
      const IToken& top = stack_.back();
      if (IsOpenParen(top) || IsOpenBracket(top)) {
        FailAt(top, sstring::ConcatText("not matched:'", TokenText(top).c_str()).AppendText("'"));
      }
      out_.push_back(top);
      stack_.pop_back();
    }
  }

 private:
  void Take(size_t i) {
    // This is a copy, since TakeSeparator sets callMark on it while tokens_ stays unchanged.
    IToken token = tokens_[i];
    switch (token.kind) {
      case TK_TEXT: case TK_IDENTITY: case TK_LITERAL:
        out_.push_back(token);
        return;
      case TK_KEY: {
        sstring prefix = sstring::ConcatText("the keyword is not allowed in expression",
                                             TokenText(token).c_str());
        ThrowNear(token.line, token.column, prefix.AppendText(",near:"), token.cursor,
                  kParserExcerpt);
      }
      case TK_OPERATOR:
        Push(token);
        return;
      case TK_SEPERATOR:
        TakeSeparator(i, token);
        return;
      // Any other kind is reported at line and column zero.
      default:
        ThrowCompileError(0, 0, "internal error buildstack");
    }
  }

  void TakeSeparator(size_t i, IToken& token) {
    switch (token.separator) {
      case SEP_LPAREN:
        // A '(' right after an identifier opens a call. f() gets callMark 1 and f(a, b) gets 2,
        // which Combine reads to pop one item or two.
        if (i > 0 && tokens_[i - 1].kind == TK_IDENTITY) {
          bool empty = i + 1 < tokens_.size() && IsSeparator(tokens_[i + 1], SEP_RPAREN);
          token.callMark = empty ? 1 : 2;
        }
        Push(token);
        return;
      case SEP_LBRACE: case SEP_RBRACE:
        ThrowNear(token.line, token.column, "not allowed'{' and '}' near:", token.cursor,
                  kParserExcerpt);
      case SEP_RBRACKET:
        CloseBracket(token);
        return;
      case SEP_RPAREN:
        CloseParen(token);
        return;
      // The remaining separators, such as dot, comma, '?' and ':', are ranked like binary
      // operators.
      default:
        Push(token);
    }
  }

  // Pops every waiting token whose level is at or below the new one, so equal levels group from
  // the left: a - b + c gives a b - c +. Because callMark is set before this, a call '(' (level 2)
  // pops a dot first, so a.f(x) becomes a f . x (.
  void Push(const IToken& token) {
    int32_t level = OperatorPrecedence(token);
    while (stack_.size() > 1) {
      const IToken& top = stack_.back();
      if (IsOpenParen(top) || IsOpenBracket(top) || OperatorPrecedence(top) > level) break;
      out_.push_back(top);
      stack_.pop_back();
    }
    stack_.push_back(token);
  }

  // The "[" goes to the output and stands for the index.
  void CloseBracket(const IToken& closing) {
    // The loop also stops at a '(', so in a[(b] the ']' finds no '[' of its own and fails.
    while (stack_.size() > 1 && !IsOpenParen(stack_.back())) {
      IToken top = stack_.back();
      stack_.pop_back();
      out_.push_back(top);
      if (IsOpenBracket(top)) return;
    }
    FailAt(closing, "not matched']'");
  }

  // A call "(" goes to the output and stands for the call; a plain "(" is dropped.
  void CloseParen(const IToken& closing) {
    while (stack_.size() > 1 && !IsOpenBracket(stack_.back())) {
      IToken top = stack_.back();
      stack_.pop_back();
      if (!IsOpenParen(top)) {
        out_.push_back(top);
        continue;
      }
      // Grouping is already fixed by the output order, so a plain '(' has nothing left to stand
      // for.
      if (top.callMark > 0) out_.push_back(top);
      return;
    }
    FailAt(closing, "not matched')'");
  }

  const std::vector<IToken>& tokens_;
  std::vector<IToken>& out_;
  std::vector<IToken> stack_;
};

sobject<IExprItem> Pop(std::vector<sobject<IExprItem>>& items, const IToken& at,
                       const char* missing) {
  if (items.empty()) FailAt(at, missing);
  sobject<IExprItem> top = std::move(items.back());
  items.pop_back();
  return top;
}

sobject<IExprItem> MakeItem(const IToken& token, const sobject<IExprItem>& left,
                            const sobject<IExprItem>& right) {
  sobject<IExprItem> item(new IExprItem(token));
  item->left = left;
  item->right = right;
  // A leaf has depth 1; in a + b * c the product gets 2 and the sum 3.
  int32_t below = std::max(left ? left->depth : 0, right ? right->depth : 0);
  item->depth = below + 1;
  return item;
}

// Postfix puts the left operand before the right, so the right is popped first.
sobject<IExprItem> Combine(std::vector<sobject<IExprItem>>& items, const IToken& token) {
  if (IsOpenParen(token) && token.callMark == 2) {
    sobject<IExprItem> args = Pop(items, token, "missing arg");
    return MakeItem(token, Pop(items, token, "missing function name"), args);
  }
  if (IsOpenParen(token) && token.callMark == 1) {
    return MakeItem(token, Pop(items, token, "missing function name"), sobject<IExprItem>());
  }
  if (IsOpenBracket(token)) {
    sobject<IExprItem> index = Pop(items, token, "missing index");
    return MakeItem(token, Pop(items, token, "missing function name"), index);
  }
  if (IsUnaryOperator(token)) {
    if (items.empty()) {
      ThrowNear(token.line, token.column, "missing operatee,near:", token.cursor, kParserExcerpt);
    }
    // The operand goes to the right and left stays empty; the check above gives this case its own
    // message with an excerpt.
    return MakeItem(token, sobject<IExprItem>(), Pop(items, token, ""));
  }
  // Every other operator and separator, including dot, comma, '?' and ':', takes two operands.
  sobject<IExprItem> right = Pop(items, token, "missing right arg");
  return MakeItem(token, Pop(items, token, "missing left arg"), right);
}

}  // namespace

void BuildOperatorStack(const std::vector<IToken>& tokens, std::vector<IToken>& postfix) {
  OperatorStack(tokens, postfix).Run();
}

void BuildExpressionTree(const std::vector<IToken>& postfix, sobject<IExprItem>& root,
                         int32_t maxDepth) {
  std::vector<sobject<IExprItem>> items;
  for (const IToken& token : postfix) {
    // Operands push a leaf; each operator or separator replaces its operands on the stack with one
    // combined item.
    bool combines = token.kind == TK_OPERATOR || token.kind == TK_SEPERATOR;
    items.push_back(combines ? Combine(items, token)
                             : MakeItem(token, sobject<IExprItem>(), sobject<IExprItem>()));
    // This is checked as each item is made, so the refusal points at the token that first goes too
    // deep.
    if (items.back()->depth > maxDepth) {
      ThrowNear(token.line, token.column, kTooDeepNesting, token.cursor, kParserExcerpt);
    }
  }
  if (items.empty()) {
    root.Reset();
    return;
  }
  // Two or more items left means operands with nothing joining them. For example, a b leaves [a,
  // b]; since a is an identifier, the message is missing operator.
  if (items.size() > 1) {
    const IToken& left = items[items.size() - 2]->token;
    const char* prefix =
        left.kind == TK_IDENTITY ? "missing operator,near:" : "missing operatee,near:";
    ThrowNear(left.line, left.column, prefix, left.cursor, kParserExcerpt);
  }
  root = items.back();
}
