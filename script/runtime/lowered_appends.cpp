// The lowered appends: "s = s + a + ...", "s += a" and the same on a member or an element,
// with the holder's string taking the operands' texts (TextAppend) as the tree's do.
#include "script/runtime/lowered_int_faces.h"
#include "script/runtime/text_append.h"

namespace lowered::faces {

namespace {

// AppendedValue of an append's chain: its operands (op.List()) run in turn, each taken
// right after it runs. kPasses: an operand that hands a throw back stops the chain.
template <bool kPasses, class Place>
NodeValue AppendedOperands(const LoweredOp& op, const LoweredOp* chain, CScriptContext& context, Place place) {
  return AppendedValue(
      place,
      [&](TextAppend& append) {
        for (int32_t i = 0; i < op.Count(); ++i) {
          const LoweredOp& operand = *op.List()[i];
          NodeValue value = operand.eval(operand, context);
          if constexpr (kPasses) {
            if (Passed(value, context)) [[unlikely]] return false;
          }
          append.Add(value);
        }
        return true;
      },
      [&] { return Value(chain, context); });
}

}  // namespace

template <bool kPasses>
bool AppendToVariable(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = SlotOf(op.slot, context);
  VariableStack& variables = context.Variables();
  if (slot < 0 || variables.ValueAt(slot).type != VT_STRING) return false;
  NodeValue value = AppendedOperands<kPasses>(op, op.a, context, [&] { return &variables.ValueAt(slot); });
  if (kPasses && Passed(value, context)) [[unlikely]] return true;
  // The operands' frames are gone again, so the variable is still at slot.
  StoreMade(variables, slot, value);
  return true;
}

template bool AppendToVariable<false>(const LoweredOp& op, CScriptContext& context);
template bool AppendToVariable<true>(const LoweredOp& op, CScriptContext& context);

NodeValue AppendedMember(const LoweredOp& op, CScriptContext& context, const _UserObject& instance,
                         int32_t firstLevel) {
  return AppendedOperands<false>(op, op.b, context, [&]() -> const _vm_data* {
    return instance.MemberRecord(context.GetModule(), op.name, op.Site().text, firstLevel);
  });
}

NodeValue AppendedElement(const LoweredOp& op, CScriptContext& context, const _vm_data& collection,
                          const _vm_data& index) {
  return AppendedOperands<false>(op, op.C(), context, [&] { return collection.o->PeekElement(index); });
}

}  // namespace lowered::faces
