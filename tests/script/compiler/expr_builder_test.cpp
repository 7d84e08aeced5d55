/*
 * Drives the expression pipeline end to end. Code is lexed, BuildOperatorStack turns it into a
 * postfix token list, BuildExpressionTree builds the tree and FoldConstants optionally folds it;
 * the tree is then dumped as text for comparison. The tests pin precedence and grouping, argument
 * collection, call marks, the message and column for malformed input, and which operations folding
 * performs or leaves. They also pin how TokenText spells and unescapes tokens. Errors are read
 * back through CaptureError, not through return values.
 */
#include "script/compiler/expr_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler_dump.h"
#include "script/compiler/constant_folding.h"
#include "script/compiler/lexer.h"
#include "script/compiler/messages.h"

namespace {

// One expression built from its code; the source lives as long as the tree.
struct Built {
  // The code is wrapped in "@{" and "}" so the lexer reads it as script rather than page text,
  // which is why error columns start at 3. Members are destroyed in reverse order, so source,
  // declared first, is freed after the tokens and tree that point into it.
  explicit Built(const std::string& code, bool fold = false) : source("@{" + code + "}") {
    EXPECT_TRUE(lex.Tokenize(source.c_str()));
    BuildOperatorStack(lex.Tokens(), postfix);
    BuildExpressionTree(postfix, root, kMaxNesting);
    if (fold) FoldConstants(root.get());
  }

  std::string source;
  TLex lex;
  std::vector<IToken> postfix;
  sobject<IExprItem> root;
};

// Built is a temporary, so the dump is taken before its tree and source are destroyed at the end
// of the full expression.
std::string Tree(const std::string& code, bool fold = false) {
  return DumpItem(Built(code, fold).root.get());
}

std::string Folded(const std::string& code) { return Tree(code, true); }

struct TreeCase {
  const char* code;
  const char* tree;
};

// A tree dumps as operator(left, right). A call dumps as call(callee, arguments), with several
// arguments nested under commas that group from the left, so f(a, b, c) gives ,(,(a, b), c).
TEST(ExpressionTree, Precedence) {
  const TreeCase cases[] = {
      {"a + b * c", "+(a, *(b, c))"},
      {"a * b + c", "+(*(a, b), c)"},
      {"a - b - c", "-(-(a, b), c)"},
      {"a & b + c", "+(&(a, b), c)"},        // bitwise binds like "*"
      {"! a == b", "!(==(a, b))"},           // "!" is looser than comparisons
      {"x = c ? a : b", "?(=(x, c), :(a, b))"},  // assignment binds tighter than "?"
      {"a = b = c", "=(=(a, b), c)"},        // everything groups from the left
      {"a && b || c", "||(&&(a, b), c)"},
      {"(a + b) * c", "*(+(a, b), c)"},
      {"x++", "++(x)"},
      {"++x", "++(x)"},
      {"x += 2", "+=(x, int:2)"},
      {"a.b.c", ".(.(a, b), c)"},
      {"a.b[i]", "[(.(a, b), i)"},
      {"x + a[i + 1]", "+(x, [(a, +(i, int:1)))"},
      {"f ( )", "call(f)"},
      {"f(a, b, c)", "call(f, ,(,(a, b), c))"},
      {"o.m(x)", "call(.(o, m), x)"},
      {"f(g(x), y)", "call(f, ,(call(g, x), y))"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Tree(c.code), c.tree) << c.code;
}

TEST(ExpressionTree, EmptyExpressionHasNoRoot) {
  // Both an empty code block and a bare pair of parentheses give no root, which dumps as "-".
  EXPECT_EQ(Tree(""), "-");
  EXPECT_EQ(Tree("()"), "-");
}

TEST(ExpressionTree, ArgumentsInSourceOrder) {
  Built call("f(a, b + 1, c)");
  ExprItemList args;
  // The call's right child is the comma tree, and CollectArguments flattens ,(,(a, b + 1), c) into
  // three items in source order.
  CollectArguments(call.root->right.get(), args);
  ASSERT_EQ(args.GetCount(), 3);
  EXPECT_EQ(DumpItem(args[0]), "a");
  EXPECT_EQ(DumpItem(args[1]), "+(b, int:1)");
  EXPECT_EQ(DumpItem(args[2]), "c");
}

TEST(ExpressionTree, CallMarks) {
  Built calls("f() + g(x)");
  // In postfix each call is its callee and arguments followed by a "(" separator. callMark numbers
  // the calls in order, so the mark at index 1 (for f) is 1 and the mark at index 4 (for g) is 2.
  EXPECT_EQ(DumpTokens(calls.postfix), "id:f sep:( id:g id:x sep:( op:+");
  EXPECT_EQ(calls.postfix[1].callMark, 1);
  EXPECT_EQ(calls.postfix[4].callMark, 2);
}

struct ErrorCase {
  const char* code;
  const char* message;
  int column;  // on line 1, after the two bytes of "@{"
};

// Columns count from 1 on the wrapped source, so the first code byte is column 3; in "a )" the ")"
// is at column 5. Messages are compared whole, including the near: excerpt of the remaining
// source.
TEST(ExpressionTree, Errors) {
  const ErrorCase cases[] = {
      {"[ i ]", "missing function name", 3},
      {"( f ) ( x )", "missing operator,near:f ) ( x )}", 5},  // "(" after ")" opens no call
      {"a b", "missing operator,near:a b}", 3},
      {"1 2", "missing operatee,near: 2}", 3},  // a number's cursor is after it
      {"f ( a", "not matched:'('", 5},
      {"a )", "not matched')'", 5},
      {"a ]", "not matched']'", 5},
      {"( a ]", "not matched']'", 7},
      {"[ a )", "not matched')'", 7},
      {"x = - a", "missing left arg", 5},  // "-" is always binary
      {"+", "missing right arg", 3},
      {"a +", "missing left arg", 5},  // the lone operand is taken as the right one
      {"!", "missing operatee,near:}", 3},
      {"a if b", "the keyword is not allowed in expressionif,near:if b}", 5},
      {"a { b", "not allowed'{' and '}' near:{ b}", 5},
  };
  for (const ErrorCase& c : cases) {
    auto error = CaptureError([&] { Tree(c.code); });
    ASSERT_TRUE(error) << c.code;
    EXPECT_EQ(error->message, c.message) << c.code;
    EXPECT_EQ(error->line, 1) << c.code;
    EXPECT_EQ(error->column, c.column) << c.code;
  }
}

TEST(ExpressionTree, InternalErrorForDummyTokens) {
  std::vector<IToken> tokens(1);
  std::vector<IToken> postfix;
  auto error = CaptureError([&] { BuildOperatorStack(tokens, postfix); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "internal error buildstack");
  EXPECT_EQ(error->line, 0);
  EXPECT_EQ(error->column, 0);
}

// Folding replaces an operator whose operands are literals with one literal of the result's type,
// bottom-up: in "1 + 2 * 3", 2 * 3 folds to 6, then 1 + 6 folds to 7. A string plus a number
// appends the number's text. A string minus a string removes each occurrence, so "abcb" - "b"
// gives "ac".
TEST(ConstantFolding, FoldsLiteralOperands) {
  const TreeCase cases[] = {
      {"1 + 2 * 3", "int:7"},
      {"x = 1 + 2", "=(x, int:3)"},
      {"\"n=\" + 5", "str:\"n=5\""},
      {"\"a\\tb\" + \"c\"", "str:\"a\tbc\""},  // escapes decoded before folding
      {"\"a\" + \"b\" + \"c\"", "str:\"abc\""},  // a folded string folds again
      {"\"abcb\" - \"b\"", "str:\"ac\""},
      {"! true", "int:0"},
      {"~ 0", "int:-1"},
      {"1.5 + 1", "double:2.5"},
      {"7 < 9", "int:1"},
      {"f(2 * 3)", "call(f, int:6)"},
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Folded(c.code), c.tree) << c.code;
}

// Left unfolded: && and ||, any operand that is not a plain literal (null, this or a variable),
// "!" over a subtree, an increment even of a literal, and any assignment. The literal sum on an
// assignment's right side is still folded.
TEST(ConstantFolding, LeavesWhatRunTimeDecides) {
  const TreeCase cases[] = {
      {"1 && 2", "&&(int:1, int:2)"},  // short-circuit results differ at run time
      {"0 || 3", "||(int:0, int:3)"},
      {"! ( 1 == 1 )", "!(==(int:1, int:1))"},  // a unary operand is not folded
      {"null == null", "==(null, null)"},
      {"this + 1", "+(this, int:1)"},
      {"x + 1", "+(x, int:1)"},
      {"++ 1", "++(int:1)"},
      {"x += 1 + 2", "+=(x, int:3)"},  // assignments never fold themselves
  };
  for (const TreeCase& c : cases) EXPECT_EQ(Folded(c.code), c.tree) << c.code;
}

TEST(ConstantFolding, FoldedStringReadsThroughTokenText) {
  // Two empty strings fold to an empty string literal, whose text is reached through TokenText
  // rather than a separate field.
  Built empty("\"\" + \"\"", true);
  sobject<IExprItem>& root = empty.root;
  EXPECT_EQ(root->token.kind, TK_LITERAL);
  EXPECT_EQ(root->token.value.type, VT_STRING);
  EXPECT_STREQ(TokenText(root->token).c_str(), "");
  // A clone keeps the folded text alive on its own.
  sobject<IExprItem> copy = Clone(root.get());
  root.Reset();
  EXPECT_EQ(DumpItem(copy.get()), "str:\"\"");
}

TEST(ConstantFolding, EvaluationErrorsEndTheCompilation) {
  // A division by zero or an invalid operator met while folding is raised as a compile error
  // carrying the evaluator's message.
  auto error = CaptureError([] { Folded("1 / 0"); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "被0除");
  auto stringTimes = CaptureError([] { Folded("\"a\" * 2"); });
  ASSERT_TRUE(stringTimes);
  EXPECT_EQ(stringTimes->message, "无效操作符");
}

TEST(TokenText, DecodesEscapesAndSpellsTokens) {
  const TreeCase cases[] = {
      {"\"q\\\"\\'\\r\\t\\n\\b\\f\\\\\\x\"", "q\"'\r\t\n\b\f\\\\x"},
      {"\"end\\\\\"", "end\\"},
      // Double-byte characters whole: a trail byte of the value of a backslash escapes nothing.
      {"\"乗n\"", "乗n"},
      {"\"乗\\n關\\t說\"", "乗\n關\t說"},
      {"\"\\乗\"", "\\乗"},
      {"\"a\\\x81\"", "a\\\x81"},
      {"x &&= 1", "&&="},
      {"x != 1", "<>"},
      {"this", "this"},
      {"super", "super"},
      {"null", "null"},
      {"false", "false"},
      {"'c'", "99"},
      {"2.5", "2.5"},
  };
  for (const TreeCase& c : cases) {
    Built built(c.code);
    const std::vector<IToken>& tokens = built.lex.Tokens();
    // With more than one token the second is read, which is the operator in "x &&= 1"; a lone
    // literal or word is token 0.
    const IToken& token = tokens.size() > 1 ? tokens[1] : tokens[0];
    EXPECT_STREQ(TokenText(token).c_str(), c.tree) << c.code;
  }
}

TEST(TokenText, OperatorCodes) {
  // OperatorCodeOf maps "<>" to 22 and "=" to 23. It returns 0 for "!=", for an empty string and
  // for "+=", even though the lexer gives the += token the code 24.
  EXPECT_EQ(OperatorCodeOf("<>"), 22);
  EXPECT_EQ(OperatorCodeOf("="), 23);
  EXPECT_EQ(OperatorCodeOf(""), 0);
  EXPECT_EQ(OperatorCodeOf("!="), 0);
  EXPECT_EQ(OperatorCodeOf("+="), 0);
}

}  // namespace
