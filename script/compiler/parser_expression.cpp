// Gathering an expression's tokens, building its tree and rewriting assignments at its root.
#include "platform/trace.h"
#include "script/compiler/constant_folding.h"
#include "script/compiler/expr_builder.h"
#include "script/compiler/messages.h"
#include "script/compiler/tree_builder.h"

// Reads tokens into the holder's expression until a stop, then builds its tree. The stops are: the
// end of the tokens; a text token, which is kept only when it is the first token; a keyword
// outside null..super; a ")" at depth 0 when the terminators hold ")"; or, at depth 0, a separator
// or operator whose spelling is found in the terminators. Every stop except the end of tokens and
// a first text token is put back for the caller to read.
bool TTreeBuilder::CollectExpression(sobject<IElemExpr>& holder, const sstring& terminators) {
  IElemExpr* expr = holder.get();
  int32_t depth = 0;
  for (;;) {
    IToken token = NextToken();
    if (token.kind == TK_DUMMY) break;
    if (token.kind == TK_TEXT) {
      // A text token is an expression on its own. After other tokens it is left to start the next
      // item.
      if (expr->tokens.empty()) {
        expr->AppendToken(token);
      } else {
        PutBack();
      }
      break;
    }
    // null, true, false, this and super are values and stay in the expression. Any other keyword,
    // such as end or else, closes it for the statement parser.
    if (token.kind == TK_KEY && (token.keyword < KW_NULL || token.keyword > KW_SUPER)) {
      PutBack();
      break;
    }
    if (IsSeparator(token, SEP_LPAREN)) {
      ++depth;
    } else if (IsSeparator(token, SEP_RPAREN)) {
      // Example: in ParenCondition, "(f(a))" takes the inner "(" to depth 1 and its ")" back to 0.
      // The outer ")" is then put back for ExpectSeparator.
      if (depth == 0 && FindText(terminators, ")") >= 0) {
        PutBack();
        break;
      }
      --depth;
    } else if (depth == 0 && (token.kind == TK_SEPERATOR || token.kind == TK_OPERATOR) &&
               FindText(terminators, TokenText(token).c_str()) >= 0) {
      // Only parentheses nest: a terminator between brackets still ends the expression.
      PutBack();
      break;
    }
    expr->AppendToken(token);
  }
  // An empty expression is only traced; BuildExpression accepts it as long as no tree is expected
  // from it.
  if (expr->tokens.empty()) platform::TraceText("Empty expr!!");
  return BuildExpression(holder);
}

// Turns the tokens into postfix order and then into a tree, rewrites a root assignment and folds
// constants. The tree's nesting allowance shrinks by kStatementLevels for each enclosing
// statement. NestedStatement refuses a level that would push the allowance below zero.
bool TTreeBuilder::BuildExpression(sobject<IElemExpr>& holder) {
  IElemExpr* expr = holder.get();
  std::vector<IToken> postfix;
  BuildOperatorStack(expr->tokens, postfix);
  sobject<IExprItem> root;
  BuildExpressionTree(postfix, root, kMaxNesting - kOuterLevels - nesting * kStatementLevels);
  // A null root is only accepted for no tokens. Otherwise the message lists every token, each
  // followed by a space.
  if (!root) {
    if (expr->tokens.empty()) return true;
    sstring message("wrong expression");
    for (const IToken& token : expr->tokens) message.AppendString(TokenText(token)).AppendText(" ");
    Fail(message);
  }
  expr->root = root;
  // The items hold their own tokens; a large page would otherwise keep a second copy.
  std::vector<IToken>().swap(expr->tokens);
  // Expansion runs before folding, so folding sees plain operators such as OP_ADD.
  ExpandAssignment(expr->root);
  FoldConstants(expr->root.get());
  return true;
}

// "a op= b" becomes "a = a op b" and "++x" becomes "x = x + 1", at the root only.
void TTreeBuilder::ExpandAssignment(sobject<IExprItem>& root) {
  // Only an operator at the root is rewritten; nested assignments stay as they are.
  if (!root || root->token.kind != TK_OPERATOR) return;
  IExprItem* item = root.get();
  int32_t code = item->token.op;
  // Codes above OP_ASSIGN are compound, so code - kCompoundBase gives the base. Example: "a += b"
  // has CompoundOf(OP_ADD); the new node gets OP_ADD, a cloned copy of a and the old b, and the
  // root becomes "a = a + b".
  if (code > OP_ASSIGN) {
    sobject<IExprItem> operation(new IExprItem(item->token));
    operation->token.op = code - kCompoundBase;
    // The target is cloned so the assigned node and the read node are not one shared item.
    operation->left = Clone(item->left.get());
    operation->right = item->right;
    item->right = operation;
    item->token.op = OP_ASSIGN;
    return;
  }
  // For ++ and -- the operand is the right child.
  if (code != OP_INC && code != OP_DEC) return;
  sobject<IExprItem> operand = item->right;
  // Cloning the item lets the literal 1 keep the operator's token position.
  sobject<IExprItem> one = Clone(item);
  one->left.Reset();
  one->right.Reset();
  one->token.kind = TK_LITERAL;
  one->token.value = VmInt(1);
  sobject<IExprItem> operation = Clone(item);
  operation->token.op = code == OP_INC ? OP_ADD : OP_SUB;
  operation->left = Clone(operand.get());
  operation->right = one;
  item->token.op = OP_ASSIGN;
  item->left = operand;
  item->right = operation;
}
