// The operator-precedence builder: tokens to postfix order, postfix to an item tree.
#pragma once

#include <vector>

#include "script/compiler/expr_item.h"

// Appends the expression's tokens to postfix in postfix order; marks call parentheses.
void BuildOperatorStack(const std::vector<IToken>& tokens, std::vector<IToken>& postfix);

// Builds the tree of a postfix run; an empty run leaves root empty. A tree that would grow
// deeper than maxDepth levels is refused where it grows, before anything recurses over it.
void BuildExpressionTree(const std::vector<IToken>& postfix, sobject<IExprItem>& root,
                         int32_t maxDepth);
