// Appending to a text a holder keeps: "s = s + a + b", "s += a", and the same with s an
// element, a member or a member of `this`, on both forms. The operands' texts are taken
// as each "+" would take them, and the text is made once they have all run: on the
// holder's own string when nobody else holds it and its room takes them, else as a new
// string with room for as much again, so that a text built by appending costs time linear
// in its length and no other holder of the old text sees it change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/sstring.h"
#include "common/value_text_view.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/node_value.h"

class TextAppend {
 public:
  // text: the string the holder kept when the chain read it (type VT_STRING).
  explicit TextAppend(NodeValue text) : text_(std::move(text)) {}
  TextAppend(const TextAppend&) = delete;
  TextAppend& operator=(const TextAppend&) = delete;
  ~TextAppend();

  // Takes an operand's text form as "+" takes it: an object is asked for it here, once,
  // and the caller lets the object go right after, as it goes after its "+".
  void Add(const _vm_data& operand);
  // The holder's new value, once every operand is in: its own string with their texts
  // after it when the holder's record as it now stands (place, null when the holder keeps
  // none that can be seen) and this append hold every reference to it, else a new string.
  NodeValue Onto(const _vm_data* place);

 private:
  static constexpr int32_t kPieces = 8;

  size_t Size() const { return spilled_.size() + size_; }
  void CopyTo(char* out) const;
  // Moves the pieces into spilled_, making room for more.
  void Spill();

  NodeValue text_;
  std::string spilled_;  // the first pieces' texts, past kPieces of them
  std::string_view pieces_[kPieces];
  NumberRoom rooms_[kPieces];
  IScriptString* held_[kPieces];  // strings whose texts are pieces, counted
  std::vector<sstring> objectTexts_;  // made by the objects' classes
  int32_t count_ = 0;
  int32_t heldCount_ = 0;
  size_t size_ = 0;  // of the pieces
};

// The new value of a holder for a chain of "+" on its own text ("s + a + b ..."): when
// place() (the holder's record, found without any effect; null when it keeps none that
// can be seen) holds a string, that text with the operands' texts after it, each added by
// operands(append) in turn (false when a throw came back pending: nothing is made and the
// value is of type VT_NONE); otherwise the chain's value as whole() works it out.
template <class Place, class Operands, class Whole>
NodeValue AppendedValue(Place place, Operands operands, Whole whole) {
  const _vm_data* record = place();
  if (!record || record->type != VT_STRING) return whole();
  TextAppend append{NodeValue(*record)};
  if (!operands(append)) return NodeValue();
  return append.Onto(place());
}

// ---- the chains on the tree

// The count of operands of value when it is a chain of "+" computations on a first operand
// ("x + a + b ..."), found down its left side; that first operand in leaf. 0 when value is
// no "+" computation.
int32_t CountAppended(const CMetaExpr* value, const CMetaExpr*& leaf);
// True when a and b read the same value without any effect: the same constant, text
// constant or variable, `this`, or the same member of `this`.
bool ReadsSame(const CMetaExpr* a, const CMetaExpr* b);

// Calls visit(operand) for the count operands of the chain value, the innermost first.
template <class Visit>
void ForEachAppended(const CMetaExpr* value, int32_t count, Visit visit) {
  constexpr int32_t kFew = 16;
  const CMetaExpr* few[kFew];
  std::vector<const CMetaExpr*> many;
  const CMetaExpr** operands = few;
  if (count > kFew) {
    many.resize(static_cast<size_t>(count));
    operands = many.data();
  }
  // Down the left side the last operand comes first.
  for (int32_t i = count; i-- > 0;) {
    const auto* add = static_cast<const CMetaExprBinary*>(value);
    operands[i] = add->GetRight();
    value = add->GetLeft();
  }
  for (int32_t i = 0; i < count; ++i) visit(operands[i]);
}

// AppendedValue of value, a chain of count operands on the holder's own text, on the tree:
// the operands run as the tree runs them.
template <class Place>
NodeValue AppendedOnTree(CScriptContext& context, const CMetaExpr* value, int32_t count, Place place) {
  return AppendedValue(
      place,
      [&](TextAppend& append) {
        ForEachAppended(value, count, [&](const CMetaExpr* operand) { append.Add(Evaluate(operand, context)); });
        return true;
      },
      [&] { return Evaluate(value, context); });
}
