// Appending to a text a holder keeps.
#include "script/runtime/text_append.h"

#include "common/copy_bytes.h"
#include "common/page_memory.h"
#include "common/value_conversions.h"
#include "script/runtime/meta_expr_access.h"
#include "script/runtime/meta_expr_value.h"

// Lets go of the strings that Add still holds, meaning those whose texts Spill has not copied yet.
TextAppend::~TextAppend() {
  while (heldCount_ > 0) held_[--heldCount_]->Release();
}

void TextAppend::Add(const _vm_data& operand) {
  // When all kPieces slots are full, the pieces so far are copied into spilled_. That frees the
  // slots, their rooms and their holds for reuse.
  if (count_ == kPieces) Spill();
  sstring objectText;
  // A number is written into this slot's room, and an object's text goes into objectText. The view
  // points into one of these or into the string itself, so each must outlive the view.
  const std::string_view text = ValueTextView(operand, rooms_[count_], objectText);
  if (operand.type == VT_STRING && operand.s) {
    // Strings are kept until their texts are copied; letting them go runs nothing.
    operand.s->AddRef();
    // heldCount_ never passes count_, because Spill sets both back to zero.
    held_[heldCount_++] = operand.s;
  } else if (objectText.get()) {
    objectTexts_.push_back(std::move(objectText));
  }
  pieces_[count_++] = text;
  size_ += text.size();
}

void TextAppend::Spill() {
  // AppendWithRoom counts the growth of spilled_ against the page's memory.
  for (int32_t i = 0; i < count_; ++i) page_memory::AppendWithRoom(spilled_, pieces_[i]);
  count_ = 0;
  size_ = 0;
  while (heldCount_ > 0) held_[--heldCount_]->Release();
  objectTexts_.clear();
}

// out needs room for Size() bytes. No zero byte is written after them.
void TextAppend::CopyTo(char* out) const {
  CopyBytes(out, spilled_.data(), spilled_.size());
  out += spilled_.size();
  for (int32_t i = 0; i < count_; ++i) {
    CopyBytes(out, pieces_[i].data(), pieces_[i].size());
    out += pieces_[i].size();
  }
}

NodeValue TextAppend::Onto(const _vm_data* place) {
  IScriptString* text = text_.s;
  const auto write = [this](char* out) { CopyTo(out); };
  // The holder that takes the text back counts as one holder while it still keeps it.
  const bool kept = place && place->type == VT_STRING && place->s == text;
  if (text) {
    IScriptStringImpl* own = OwnString(text);
    if (own && own->AppendUnshared(Size(), kept ? 2 : 1, write)) return std::move(text_);
  }
  // Otherwise the old text and the pieces go into a new string.
  return TextValue(sstring::Grown(StringView(text), Size(), write));
}

int32_t CountAppended(const CMetaExpr* value, const CMetaExpr*& leaf) {
  int32_t count = 0;
  // For "(s + a) + b" the loop counts 2 and leaves s in leaf.
  while (value && value->GetMetaType() == MT_EXPR_COMPUTE) {
    const auto* add = static_cast<const CMetaExprBinary*>(value);
    if (add->GetOperator() != OP_ADD || !add->GetLeft()) break;
    ++count;
    value = add->GetLeft();
  }
  leaf = value;
  return count;
}

bool ReadsSame(const CMetaExpr* a, const CMetaExpr* b) {
  if (!a || !b || a->GetMetaType() != b->GetMetaType()) return false;
  switch (a->GetMetaType()) {
    case MT_EXPR_LITERAL: {
      const _vm_data& x = static_cast<const CMetaExprLiteral*>(a)->GetValue();
      const _vm_data& y = static_cast<const CMetaExprLiteral*>(b)->GetValue();
      // super gives a view of its own each time.
      const bool super = x.type == VT_OBJECT && x.i == CMetaExprLiteral::kSuper;
      return x.type == y.type && x.raw == y.raw && !super;
    }
    case MT_EXPR_STRING:
      return static_cast<const CMetaExprString*>(a)->GetName() == static_cast<const CMetaExprString*>(b)->GetName();
    case MT_EXPR_LOCAL_VAR:
      return static_cast<const CMetaExprLocalVar*>(a)->GetName() == static_cast<const CMetaExprLocalVar*>(b)->GetName();
    case MT_EXPR_GET_PROP: {
      const auto* x = static_cast<const CMetaExprGetProp*>(a);
      const auto* y = static_cast<const CMetaExprGetProp*>(b);
      // Only members of `this` match, and only by name.
      return x->GetName() == y->GetName() && IsThisLiteral(x->GetObject()) && IsThisLiteral(y->GetObject());
    }
    default: return false;
  }
}
