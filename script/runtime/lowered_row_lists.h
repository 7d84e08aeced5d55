// "a.Add(x)" and "a.Count" on a row list (IScriptObject::IsRowList): the list's own
// collection operations, reached without its class's method table. Every other target,
// argument or name goes the general way.
#pragma once

#include "script/runtime/lowered_operator_faces.h"

namespace lowered::faces {

// The row list op's variable holds, without a reference of its own: the variable keeps it
// while an operation that runs no script code reads or adds to it. Null for any other value.
VY_ALWAYS_INLINE inline IScriptCollection* HeldRowList(const LoweredOp& variable, const CScriptContext& context) {
  const int32_t slot = SlotOf(variable.slot, context);
  if (slot < 0) [[unlikely]] return nullptr;
  const _vm_data& value = context.Variables().ValueAt(slot);
  return value.type == VT_OBJECT && value.o ? RowListOf(value.o) : nullptr;
}

// The record a call's only argument gives the list, without any effect: a plain value
// (through kFirst, the face the call site picked, else its own), a text constant, or a
// variable's string or object read in place, which the list then counts for itself.
// False, with nothing done, for any argument that must be made.
template <LoweredOp::Plain kFirst>
VY_ALWAYS_INLINE inline bool ListArgument(const LoweredOp& argument, CScriptContext& context, _vm_data& value) {
  if constexpr (kSameFace<kFirst, VariablePlain>) {
    // Declining, the face leaves the variable's record, or no value when none was found.
    return VariablePlain(argument, context, value) || value.type != VT_NONE;
  } else {
    if constexpr (!kSameFace<kFirst, nullptr>) {
      if (kFirst(argument, context, value)) [[likely]] return true;
    } else if (argument.plain && argument.plain(argument, context, value)) [[likely]] {
      return true;
    }
    if (!argument.string) return false;
    // The module holds its text constants for as long as the run.
    value = VmString(argument.string);
    return true;
  }
}

// A call that names "Add" with one argument on any target but `this`: a row list's Add
// when the target is one (LoweredOp::adds).
inline bool AddsToList(const LoweredOp& op) {
  return !op.self && op.Count() == 1 && std::strcmp(op.Site().text, "Add") == 0;
}

// "a.Count" of a row list, read from its row; kOther, the site's general plain face,
// for every other object.
template <LoweredOp::Plain kOther>
bool RowCountPlain(const LoweredOp& op, CScriptContext& context, _vm_data& out) {
  if (const IScriptCollection* list = HeldRowList(*op.a, context)) [[likely]] {
    out = VmInt(static_cast<int32_t>(list->RowCount()));
    return true;
  }
  return kOther(op, context, out);
}

// A property read that names "Count" on a variable.
inline bool CountsList(const LoweredOp& op) {
  return !op.self && IsVariable(op.a) && std::strcmp(op.Site().text, "Count") == 0;
}

}  // namespace lowered::faces
