// The faces of operators on operands of known kinds: the statements test them in line,
// the other areas read through them and compare against them.
#pragma once

#include "script/runtime/lowered_faces.h"

namespace lowered::faces {

// ---- operators

constexpr int32_t kAnyCode = -1;

template <int32_t kCode>
constexpr int32_t CodeOf(const LoweredOp& op) {
  return kCode == kAnyCode ? op.code : kCode;
}

VY_ALWAYS_INLINE inline NodeValue Apply(const _vm_data& left, const _vm_data& right, int32_t code) {
  _vm_data out;
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, code, out)) [[likely]] return NodeValue(out);
  } else if (ComputeDoubles(left, right, code, out)) {
    return NodeValue(out);
  }
  return EvaluateAnyOperator(left, right, code);
}

// Two plain records under the operator: its result, when it holds no reference.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool ComputePlain(const LoweredOp& op, const _vm_data& left, const _vm_data& right,
                                          _vm_data& out) {
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    if (ComputeInt(left.i, right.i, CodeOf<kCode>(op), out)) [[likely]] return true;
  } else if (ComputeDoubles(left, right, CodeOf<kCode>(op), out)) {
    return true;
  }
  NodeValue value = EvaluateAnyOperator(left, right, CodeOf<kCode>(op));
  if (HoldsReference(value)) return false;
  out = value;
  return true;
}

// Both operands plain records: the operator's result, when it holds no reference.
template <int32_t kCode>
bool BinaryPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left = VmNull();
  _vm_data right;
  if (op.a && !op.a->plain(*op.a, context, left)) return false;
  if (!op.b->plain(*op.b, context, right)) return false;
  return ComputePlain<kCode>(op, left, right, out);
}

// Each operand made as a value.
template <int32_t kCode>
NodeValue BinaryOfValues(const LoweredOp& op, CScriptContext& context) {
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  return Apply(left, right, CodeOf<kCode>(op));
}

template <int32_t kCode>
NodeValue BinaryValue(const LoweredOp& op, CScriptContext& context) {
  if (op.plain) {
    _vm_data out;
    if (BinaryPlain<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  }
  // As BinaryOfValues does, written here so that calls' sums stay inline.
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  return Apply(left, right, CodeOf<kCode>(op));
}

template <int32_t kCode>
bool BinaryTruth(const LoweredOp& op, CScriptContext& context) {
  if (op.plain) {
    _vm_data out;
    if (op.plain(op, context, out)) [[likely]] return IsTrue(out);
  }
  NodeValue left = Value(op.a, context);
  NodeValue right = op.b->eval(*op.b, context);
  if (left.type == VT_INT && right.type == VT_INT) [[likely]] {
    const int32_t truth = CompareNumbers(left.i, right.i, CodeOf<kCode>(op));
    if (truth >= 0) return truth;
  }
  return IsTrue(Apply(left, right, CodeOf<kCode>(op)));
}

// The left operand a variable (its place copied to op.slot), the right an int constant
// (op.constant).
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool VariableWithInt(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  if (left.type == VT_INT) [[likely]] return ComputeInt(left.i, op.constant.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out);
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool VariableWithIntPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return VariableWithInt<kCode>(op, context, out);
}

template <int32_t kCode>
NodeValue VariableWithIntValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (VariableWithInt<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool VariableWithIntTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] {
    const _vm_data& left = context.Variables().ValueAt(slot);
    if (left.type == VT_INT) [[likely]] {
      const int32_t truth = CompareNumbers(left.i, op.constant.i, CodeOf<kCode>(op));
      if (truth >= 0) return truth;
    } else if (_vm_data out; ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out)) {
      return IsTrue(out);
    }
  }
  return BinaryTruth<kCode>(op, context);
}

// The value and truth of an operator whose operands' kind kFast (its plain face) works
// out when the kind holds; any other case takes the general operation. Where kFast searches
// a variable by name in line, GCC at -O2 loses track of which paths write out.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
template <int32_t kCode, LoweredOp::Plain kFast>
NodeValue FastValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (kFast(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryOfValues<kCode>(op, context);
}

template <int32_t kCode, LoweredOp::Plain kFast>
bool FastTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (kFast(op, context, out)) [[likely]] return IsTrue(out);
  return BinaryTruth<kCode>(op, context);
}
#pragma GCC diagnostic pop

// The left operand a variable (its place copied to op.slot), the right a double
// constant (op.constant).
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool VariableWithDouble(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  return ComputeDoubles(context.Variables().ValueAt(slot), op.constant, CodeOf<kCode>(op), out);
}

// The left operand any plain operation (read by kLeft, see PlainOf), the right a double
// constant (op.constant), as "i % 10 * 0.5" is.
template <int32_t kCode, LoweredOp::Plain kLeft>
bool PlainWithDouble(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left;
  if (!PlainOf<kLeft>(*op.a, context, left)) [[unlikely]] return false;
  return ComputeDoubles(left, op.constant, CodeOf<kCode>(op), out);
}

// Both operands variables, the left one's place copied to op.slot.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool TwoVariables(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const int32_t left = SlotOf(op.slot, context);
  const int32_t right = SlotOf(op.b->slot, context);
  if ((left | right) < 0) [[unlikely]] return false;
  const VariableStack& variables = context.Variables();
  const _vm_data& a = variables.ValueAt(left);
  const _vm_data& b = variables.ValueAt(right);
  if (a.type == VT_INT && b.type == VT_INT) [[likely]] return ComputeInt(a.i, b.i, CodeOf<kCode>(op), out);
  if (ComputeDoubles(a, b, CodeOf<kCode>(op), out)) return true;
  if constexpr (kCode != kAnyCode && (kCode < OP_LT || kCode > OP_NE)) return false;
  // Two texts compare in place, without a count taken on either.
  const int32_t truth = CompareStrings(a, b, CodeOf<kCode>(op));
  if (truth < 0) return false;
  out = VmBool(truth != 0);
  return true;
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool TwoVariablesPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  return TwoVariables<kCode>(op, context, out);
}

template <int32_t kCode>
NodeValue TwoVariablesValue(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (TwoVariables<kCode>(op, context, out)) [[likely]] return NodeValue(out);
  return BinaryValue<kCode>(op, context);
}

template <int32_t kCode>
// Inline where a statement runs it as a known operation.
VY_ALWAYS_INLINE inline bool TwoVariablesTruth(const LoweredOp& op, CScriptContext& context) {
  _vm_data out;
  if (TwoVariables<kCode>(op, context, out)) [[likely]] return IsTrue(out);
  return BinaryTruth<kCode>(op, context);
}

// The left operand a member of `this` (op.a), the right a variable (op.b): "n + k".
template <int32_t kCode>
bool MemberWithVariable(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const VmDataImpl* left = OwnMember(*op.a, context);
  _vm_data right;
  if (!left || !VariablePlain(*op.b, context, right)) [[unlikely]] return false;
  if (left->type == VT_INT && right.type == VT_INT) [[likely]] return ComputeInt(left->i, right.i, CodeOf<kCode>(op), out);
  return ComputeDoubles(*left, right, CodeOf<kCode>(op), out);
}

// The left operand a variable (its place copied to op.slot), the right a text constant
// (op.constant, the module's string borrowed, its text in op.Site().text), under a comparison: a
// string variable compares in place.
template <int32_t kCode>
bool VariableWithText(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if constexpr (kCode != kAnyCode && (kCode < OP_LT || kCode > OP_NE)) return false;
  const int32_t slot = SlotOf(op.slot, context);
  if (slot < 0) [[unlikely]] return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  if (left.type != VT_STRING) return false;
  const int32_t truth = left.s == op.constant.s ? CompareNumbers(0, 0, CodeOf<kCode>(op))
                                                : CompareTexts(TextOf(left.s), op.Site().text, CodeOf<kCode>(op));
  if (truth < 0) return false;
  out = VmBool(truth != 0);
  return true;
}

// The truth of a comparison "w == "red"" as VariableWithText finds it, a string
// variable's text compared at once: conditions and "&&"/"||" test it inline.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool VariableWithTextTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  if (slot >= 0) [[likely]] {
    const _vm_data& left = context.Variables().ValueAt(slot);
    if (left.type == VT_STRING) [[likely]] {
      const int32_t truth =
          left.s == op.constant.s ? CompareNumbers(0, 0, kCode) : CompareTexts(TextOf(left.s), op.Site().text, kCode);
      if (truth >= 0) [[likely]] return truth;
    }
  }
  return FastTruth<kCode, VariableWithText<kCode>>(op, context);
}

// The left operand an element read in place (op.a, of a variable's collection at a
// plain index, a variable index when kVariableIndex), the right a variable (op.b):
// "a[i] < p". The element is not copied, so nothing is counted.
template <int32_t kCode, bool kVariableIndex>
bool ElementWithVariable(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  const _vm_data* left = ElementRecord<VariableRecord, kVariableIndex>(*op.a, context);
  const _vm_data* right = VariableRecord(*op.b, context);
  if (!left || !right) [[unlikely]] return false;
  if (left->type == VT_INT && right->type == VT_INT) [[likely]] return ComputeInt(left->i, right->i, CodeOf<kCode>(op), out);
  return ComputeDoubles(*left, *right, CodeOf<kCode>(op), out);
}

// The truth of a comparison "a[i] < p" as ElementWithVariable finds it, two ints
// compared at once: loops and ifs test it inline.
template <int32_t kCode>
VY_ALWAYS_INLINE inline bool ElementWithVariableTruth(const LoweredOp& op, CScriptContext& context) {
  const _vm_data* left = ElementRecord<VariableRecord, true>(*op.a, context);
  const _vm_data* right = VariableRecord(*op.b, context);
  if (left && right && left->type == VT_INT && right->type == VT_INT) [[likely]] {
    const int32_t truth = CompareNumbers(left->i, right->i, kCode);
    if (truth >= 0) [[likely]] return truth;
  }
  return FastTruth<kCode, ElementWithVariable<kCode, true>>(op, context);
}

// The left operand an element read in place as above, the right a text constant
// (op.constant, the module's string borrowed), under a comparison: a string element
// compares in place, without a count taken.
template <int32_t kCode, bool kVariableIndex>
bool ElementWithText(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if constexpr (kCode != kAnyCode && (kCode < OP_LT || kCode > OP_NE)) return false;
  const _vm_data* left = ElementRecord<VariableRecord, kVariableIndex>(*op.a, context);
  if (!left) [[unlikely]] return false;
  const int32_t truth = CompareStrings(*left, op.constant, CodeOf<kCode>(op));
  if (truth < 0) return false;
  out = VmBool(truth != 0);
  return true;
}

// Both operands plain, each read by kLeft and kRight: VariablePlain inline, or AnyPlain
// through the operand's own face.
template <int32_t kCode, LoweredOp::Plain kLeft, LoweredOp::Plain kRight>
VY_ALWAYS_INLINE inline bool OperandsPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  _vm_data left;
  _vm_data right;
  if (!PlainOf<kLeft>(*op.a, context, left) || !PlainOf<kRight>(*op.b, context, right)) [[unlikely]] return false;
  return ComputePlain<kCode>(op, left, right, out);
}

// "text" + a + b ...: each operand's text form is taken right after it runs, as each "+"
// takes it, and the texts are joined at the end. An object operand goes right after its
// text form is taken, as it goes after its "+"; strings are held until their texts are
// copied (their going runs nothing).
class TextParts {
 public:
  TextParts(const LoweredOp& op, CScriptContext& context) : head_(StringView(op.C()->string)), total_(head_.size()) {
    count_ = op.Count();
    for (int32_t i = 0; i < op.Count(); ++i) {
      const LoweredOp& operand = *op.List()[i];
      _vm_data plain;
      if (operand.plain && operand.plain(operand, context, plain)) [[likely]] {
        texts_[i] = NumberText(plain, i);
      } else if (operand.eval == TextValue) {
        // The module holds its text constants for as long as the run.
        texts_[i] = StringView(operand.string);
      } else {
        NodeValue value = operand.eval(operand, context);
        if (value.type == VT_STRING) {
          texts_[i] = TextOf(value.s);
          if (value.s) held_.strings[held_.count++] = value.Detach().s;
        } else if (value.type == VT_OBJECT) {
          texts_[i] = ValueTextView(value, rooms_[i], objectTexts_.emplace_back());
        } else {
          texts_[i] = NumberText(value, i);
        }
      }
      total_ += texts_[i].size();
    }
  }
  TextParts(const TextParts&) = delete;
  TextParts& operator=(const TextParts&) = delete;

  size_t Size() const { return total_; }
  // Writes the Size() bytes of the joined text.
  void CopyTo(char* out) const {
    CopyBytes(out, head_.data(), head_.size());
    out += head_.size();
    for (int32_t i = 0; i < count_; ++i) {
      CopyBytes(out, texts_[i].data(), texts_[i].size());
      out += texts_[i].size();
    }
  }
  NodeValue Joined() const {
    return ::TextValue(sstring::Written(total_, [&](char* out) { CopyTo(out); }));
  }

 private:
  // The text of a value that is neither a string nor an object, kept in operand i's room.
  std::string_view NumberText(const _vm_data& value, int32_t i) {
    if (value.type != VT_INT) return NumberTextView(value, rooms_[i]);
    // The common part of a key or a label, written without the general conversion.
    char* end = rooms_[i] + sizeof rooms_[i];
    const char* begin = WriteDecimal(end, MagnitudeOf(value.i), value.i < 0);
    return std::string_view(begin, static_cast<size_t>(end - begin));
  }

  // A member of its own, so that a throw while the parts run gives the strings back.
  struct Held {
    IScriptString* strings[kTextChainOperands];
    int32_t count = 0;
    ~Held() {
      while (count > 0) strings[--count]->Release();
    }
  } held_;
  NumberRoom rooms_[kTextChainOperands];
  std::string_view texts_[kTextChainOperands];
  std::vector<sstring> objectTexts_;  // made by the objects' classes
  std::string_view head_;
  size_t total_;
  int32_t count_ = 0;
};

inline NodeValue TextJoinValue(const LoweredOp& op, CScriptContext& context) { return TextParts(op, context).Joined(); }

inline bool IsVariable(const LoweredOp* op) { return op && op->eval == VariableValue; }

inline bool IsIntConstant(const LoweredOp* op) { return op && op->eval == ConstantValue && op->constant.type == VT_INT; }

inline bool IsDoubleConstant(const LoweredOp* op) {
  return op && op->eval == ConstantValue && op->constant.type == VT_DOUBLE;
}

inline bool IsText(const LoweredOp* op) { return op && op->eval == TextValue; }

// An element of a variable's collection at a plain index, read in place.
inline bool IsHeldElement(const LoweredOp& op) {
  return op.plain == HeldElementPlain<VariableRecord, true> || op.plain == HeldElementPlain<VariableRecord, false>;
}

// The choice of the faces of "==" and "!=" with a null constant (lowered_members.cpp); false
// when neither side is a record read in place.
template <int32_t kCode>
bool SetNullComparison(LoweredOp& op);

}  // namespace lowered::faces
