// Constant folding through the run time's own operator evaluation, so both agree exactly.
#include "script/compiler/constant_folding.h"

#include "script/runtime/operators.h"

namespace {

// The value of a literal operand; null, this and super block folding.
bool LiteralOperand(const IExprItem* item, VmDataImpl& value) {
  if (!item || item->token.kind != TK_LITERAL) return false;
  const _vm_data& v = item->token.value;
  if (v.type == VT_OBJECT) return false;
  if (v.type != VT_STRING) {
    value = v;
    return true;
  }
  sstring text = TokenText(item->token);
  value = VmString(text.get());
  return true;
}

}  // namespace

void FoldConstants(IExprItem* item) {
  if (!item) return;
  if (item->left) {
    FoldConstants(item->left.get());
    FoldConstants(item->right.get());
  }
  const IToken& token = item->token;
  if (token.kind != TK_OPERATOR || token.op >= OP_ASSIGN || !item->right) return;
  // "&&" and "||" short-circuit at run time and give a different result there.
  if (token.op == OP_AND || token.op == OP_OR) return;
  VmDataImpl right;
  if (!LiteralOperand(item->right.get(), right)) return;
  if (token.op == OP_NOT || token.op == OP_BITNOT) {
    item->BecomeLiteral(EvaluateOperator(VmNull(), right, token.op));
    return;
  }
  VmDataImpl left;
  if (!LiteralOperand(item->left.get(), left)) return;
  item->BecomeLiteral(EvaluateOperator(left, right, token.op));
}
