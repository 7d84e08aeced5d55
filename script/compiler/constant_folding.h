// Constant folding: operators over literal operands become the literal of their result.
#pragma once

#include "script/compiler/expr_item.h"

// Folds the tree below and at the item in place; errors of the evaluation pass through.
void FoldConstants(IExprItem* item);
