// How a linked call holds and evaluates its arguments.
#pragma once

#include <cstdint>

#include "script/runtime/evaluate.h"
#include "script/runtime/meta_expr_value.h"
#include "script/runtime/node_value.h"
#include "script/runtime/script_context.h"

// The arguments of a linked module call in storage of fixed size: plain records, and
// a bit for each that holds a reference of its own, released when the call is over
// (the last one first, as ArgumentArray does).
class FixedArguments {
 public:
  static constexpr int32_t kSlots = 8;

  FixedArguments() = default;
  FixedArguments(const FixedArguments&) = delete;
  FixedArguments& operator=(const FixedArguments&) = delete;
  ~FixedArguments() {
    if (held_) [[unlikely]] Release();
  }

  // Takes over the value's reference.
  void Adopt(int32_t i, NodeValue value) {
    values_[i] = value.Detach();
    if (HoldsReference(values_[i])) held_ |= 1u << i;
  }
  // A value whose owner outlives the call, passed without a reference of its own.
  void Borrow(int32_t i, const _vm_data& value) { values_[i] = value; }
  const _vm_data* GetData() const { return values_; }

 private:
  void Release() {
    for (int32_t i = kSlots - 1; i >= 0; --i) {
      if (held_ & (1u << i)) DropValue(values_[i]);
    }
  }

  uint32_t held_ = 0;
  _vm_data values_[kSlots];  // only the call's own count are ever written or read
};

// The value of one argument. The module holds its text constants for as long as the
// run, so a linked run passes them without a count (Borrow).
inline bool IsLinkedText(const CMetaExpr* argument, const CScriptContext& context) {
  return argument && argument->GetReach() == CMetaExpr::Reach::kText && context.Linked();
}

inline _vm_data LinkedText(const CMetaExpr* argument, CScriptContext& context) {
  const auto* text = static_cast<const CMetaExprString*>(argument);
  IScriptString* linked = text->LinkedText(context.GetModule());
  return VmString(linked ? linked : context.NameAt(text->GetName()).get());
}
