// Frame records: pushed by construction, popped by destruction.
#include "script/runtime/script_frame.h"

#include <algorithm>
#include <vector>

#include "script/runtime/script_context.h"

void ScriptFrame::ReleaseVariables() { ReleaseVariablesFrom(*context_, firstSlot_); }

void ReleaseVariablesFrom(CScriptContext& context, int32_t first) {
  VariableStack& variables = context.Variables();
  const int32_t count = variables.GetCount();
  int32_t held = 0;
  int32_t objects = 0;
  int32_t lastHeld = -1;
  for (int32_t i = first; i < count; ++i) {
    const _vm_data& value = variables.ValueAt(i);
    if (!HoldsReference(value)) continue;
    ++held;
    objects += value.type == VT_OBJECT;
    lastHeld = i;
  }
  if (held <= 1) {
    const _vm_data value = held ? variables.ValueAt(lastHeld) : MakeVm(VT_NONE);
    variables.Truncate(first);
    DropValue(value);
    return;
  }
  // A frame of few slots orders its held ones as below, in fixed room: stably, as the
  // sort orders so few. Releasing a string runs no script code, so with one object at
  // most the order is never seen and they go as they stand.
  constexpr int32_t kFew = 16;
  if (count - first <= kFew) {
    VariableStack::Slot few[kFew];
    const bool ordered = objects > 1;
    int32_t n = 0;
    for (int32_t i = first; i < count; ++i) {
      if (!HoldsReference(variables.ValueAt(i))) continue;
      const VariableStack::Slot slot{variables.NameAt(i), variables.ValueAt(i)};
      int32_t at = n++;
      for (; ordered && at > 0 &&
             CompareText(context.TextOfName(slot.name), context.TextOfName(few[at - 1].name)) > 0;
           --at) {
        few[at] = few[at - 1];
      }
      few[at] = slot;
    }
    variables.Truncate(first);
    for (int32_t i = 0; i < n; ++i) DropValue(few[i].value);
    return;
  }
  std::vector<VariableStack::Slot> dying;
  try {
    dying.reserve(static_cast<size_t>(count - first));
  } catch (...) {
    // No room to order them: they still go, the last declared first, each off the stack
    // before its release.
    for (int32_t i = count - 1; i >= first; --i) {
      const _vm_data value = variables.ValueAt(i);
      variables.Truncate(i);
      DropValue(value);
    }
    return;
  }
  variables.CutFrom(first, dying);
  // A release may run a "delete" method: they run in the order of a name-ordered
  // map's destruction, the greatest name first.
  std::sort(dying.begin(), dying.end(), [&context](const VariableStack::Slot& a, const VariableStack::Slot& b) {
    return CompareText(context.TextOfName(a.name), context.TextOfName(b.name)) > 0;
  });
  for (const VariableStack::Slot& slot : dying) DropValue(slot.value);
}

int32_t ScriptFrame::FindSlot(int32_t name) const {
  const VariableStack& variables = context_->Variables();
  for (int32_t i = context_->SlotEndOf(*this) - 1; i >= firstSlot_; --i) {
    if (variables.NameAt(i) == name) return i;
  }
  return -1;
}

void ScriptFrame::DeclareBelowTop(int32_t name, const _vm_data& value) {
  const int32_t slot = FindSlot(name);
  if (slot >= 0) {
    context_->Variables().Store(slot, value);
  } else {
    context_->InsertVariable(*this, name, value);
  }
}

int32_t ScriptFrame::SetFrameVar(int32_t name, const _vm_data& value) {
  const int32_t slot = FindSlot(name);
  if (slot < 0) return 0;
  context_->Variables().Store(slot, value);
  return 1;
}

void ScriptFrame::DeclareVar(const sstring& name, const _vm_data& value) {
  DeclareVar(context_->AddNameOfText(name.c_str()), value);
}

int32_t ScriptFrame::SetFrameVar(const char* name, const _vm_data& value) {
  return SetFrameVar(context_->NameIdOfText(name), value);
}

const _vm_data* ScriptFrame::FindVar(const char* name) const {
  const int32_t slot = FindSlot(context_->NameIdOfText(name));
  return slot < 0 ? nullptr : &context_->Variables().ValueAt(slot);
}
