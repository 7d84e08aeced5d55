// IExprItem: a node of an expression tree, with the token services every later stage uses.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/objarray.h"
#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/vm_data.h"
#include "script/compiler/token.h"

class IExprItem : public IScriptUnknownImpl {
 public:
  IExprItem() = default;
  explicit IExprItem(const IToken& t) : token(t) {}

  void SetLeft(IExprItem* item) { left = item; }
  void SetRight(IExprItem* item) { right = item; }

  // Turns the item into the literal of a folded result. The item keeps the result, so a
  // folded string stays alive while the token's bare value points at it.
  void BecomeLiteral(const _vm_data& result);
  const VmDataImpl& FoldedValue() const { return folded_; }

  sobject<IExprItem> left;
  sobject<IExprItem> right;
  IToken token;
  // The levels of the tree from this item down, as built from the source.
  int32_t depth = 1;

 private:
  friend sobject<IExprItem> Clone(const IExprItem* item);
  VmDataImpl folded_;
};

using ExprItemList = sobjarray<IExprItem>;

// A deep copy: the same token and clones of both children; empty for an empty item.
sobject<IExprItem> Clone(const IExprItem* item);

// Appends the argument items of a call's argument expression in source order.
void CollectArguments(IExprItem* item, ExprItemList& out);

// The binding level of a token; a smaller level binds tighter.
int32_t OperatorPrecedence(const IToken& token);

// The text of a token: spellings, decoded string literals, literal text forms.
sstring TokenText(const IToken& token);
