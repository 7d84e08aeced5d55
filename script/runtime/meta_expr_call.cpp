// Calls of methods, module functions and natives.
#include "script/runtime/meta_expr_call.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/always_inline.h"
#include "common/quoted_value.h"
#include "common/script_exception.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/registry.h"
#include "script/runtime/script_context.h"
#include "script/runtime/user_object.h"

// Runs once the 16 inline slots are full. For a 17th argument, kGrown is still unset, so the 16
// inline records are copied into room of GrownCapacity(17) records and the new one goes at index
// 16. Later arguments reuse that room until count_ reaches capacity_.
void ArgumentArray::PlaceGrown(const _vm_data& owned) {
  if (!(held_ & kGrown) || count_ == capacity_) {
    const int32_t capacity = GrownCapacity(count_ + 1);
    auto* fresh = new (std::nothrow) _vm_data[capacity];
    if (!fresh) {
      // The incoming reference is dropped before the throw because it is not yet placed; the
      // records already placed are still given back by the destructor.
      DropValue(owned);
      ThrowError("内存溢出");
    }
    std::copy(data_, data_ + count_, fresh);
    if (data_ != inline_) delete[] data_;
    data_ = fresh;
    capacity_ = capacity;
    // Setting kGrown makes held_ nonzero, so the destructor calls Release even when no argument
    // holds a reference.
    held_ |= kGrown;
  }
  data_[count_++] = owned;
}

void ArgumentArray::Release() {
  // Past the inline slots every record holds its own reference (Append).
  for (int32_t i = count_ - 1; i >= 0; --i) {
    // An inline slot releases only when its bit is set, so a value stored by Borrow, which has no
    // bit, is never dropped here.
    if (i >= kInlineSlots || (held_ & (1u << i))) DropValue(data_[i]);
  }
  if (data_ != inline_) delete[] data_;
}

// Inline: every call evaluates its arguments through here.
VY_ALWAYS_INLINE inline void CMetaExprWithArguments::EvaluateArguments(CScriptContext& context, ArgumentArray& values) const {
  // Adopt moves each evaluated value's reference into the array, so no second reference is taken.
  for (const CMetaExpr* argument : arguments_) values.Adopt(Evaluate(argument, context));
}

void CheckCallTarget(const _vm_data& target) {
  if (target.type != VT_OBJECT || !target.o) ThrowError("call to null");
}

NodeValue CallObjectMethod(CScriptContext& context, IScriptObject* target, _UserObject* instance, int32_t name,
                           const char* text, int32_t argc, _vm_data* argv) {
  // Script instances resolve the method by name number and text themselves; any other object is a
  // library object, so the time and memory bound is checked before its Call runs.
  if (instance) return instance->CallMethodValue(context, name, text, argc, argv);
  EnterNative();
  _vm_data out = VmNull();
  return NodeValue(*target->Call(&out, text, argc, argv));
}

NativeFunction FindNativeFunction(const CScriptContext& context, const char* name) {
  NativeFunction function = nullptr;
  return context.FindNative(name, &function) ? function : nullptr;
}

NodeValue CallNativeFunction(CScriptContext& context, NativeFunction function, ArgumentArray& arguments) {
  EnterNative();
  _vm_data out = VmNull();
  // GetData gives null when there are no arguments, so a native sees a null argv for a count of 0.
  return NodeValue(*function(&out, &context, arguments.GetCount(), arguments.GetData()));
}

NodeValue CMetaExprObjectCall::Execute(CScriptContext& context) const {
  const char* text = context.NameText(GetName());
  const int32_t name = context.NameId(GetName());
  // `this` at its own level is the running method's object, which its caller holds.
  _UserObject* self = ThisInstance(target_.get(), context);
  // The fast path is taken only when the instance record is at level 0; a `this` viewed at another
  // level falls through and is evaluated like any other target.
  if (self && self->GetLevel() == 0) {
    ArgumentArray arguments;
    EvaluateArguments(context, arguments);
    return CallObjectMethod(context, self, self, name, text, arguments.GetCount(), arguments.GetData());
  }
  // Held before the arguments and let go after them, as the executable form lets go of a
  // call's values: a method that rebinds the variable its object came from deletes the
  // object after the arguments the call alone held.
  NodeValue target = Evaluate(target_.get(), context);
  CheckCallTarget(target);
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  // AsInstance gives null for an object that is not a script instance, which sends
  // CallObjectMethod down the native path.
  return CallObjectMethod(context, target.o, AsInstance(target.o), name, text, arguments.GetCount(),
                          arguments.GetData());
}

const CMetaFunction* FindModuleFunction(CScriptContext& context, const char* name) {
  const CMetaModule* module = context.GetModule();
  // A context with no module is treated like a module that lacks the function, and the next line
  // throws.
  const CMetaFunction* function = module ? module->FindFunction(name) : nullptr;
  if (!function) ThrowQuoting("call to undefine module function:", name);
  return function;
}

NodeValue CMetaExprModuleCall::Execute(CScriptContext& context) const {
  const CMetaModule* module = context.GetModule();
  // The lookup by name number comes first; only when it fails is the text looked up, and that
  // lookup throws for a missing function before any argument is evaluated.
  const CMetaFunction* function = module ? module->FindFunctionByName(context.NameId(GetName())) : nullptr;
  if (!function) function = FindModuleFunction(context, context.NameText(GetName()));
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  // A module function is called with no object and no instance.
  return function->Invoke(context, nullptr, nullptr, function, arguments.GetCount(), arguments.GetData());
}

NodeValue CMetaExprCall::Execute(CScriptContext& context) const {
  NativeFunction function = FindNativeFunction(context, context.NameText(GetName()));
  if (!function) return NullValue();
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  return CallNativeFunction(context, function, arguments);
}

// Must read in the same order WriteNameAndArguments writes: the name, then the list.
void CMetaExprWithArguments::ReadNameAndArguments(mo_stream& stream) {
  name_ = stream.ReadName();
  stream.ReadList(arguments_);
}

void CMetaExprWithArguments::WriteNameAndArguments(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteList(arguments_);
}

// The target comes first in the stream, then the shared name and arguments.
void CMetaExprObjectCall::Unserialize(mo_stream& stream) {
  target_ = stream.ReadRequired<CMetaExpr>();
  ReadNameAndArguments(stream);
}

void CMetaExprObjectCall::Serialize(mo_stream& stream) const {
  stream.WriteObject(target_.get());
  WriteNameAndArguments(stream);
}

void CMetaExprModuleCall::Unserialize(mo_stream& stream) { ReadNameAndArguments(stream); }

void CMetaExprModuleCall::Serialize(mo_stream& stream) const { WriteNameAndArguments(stream); }

void CMetaExprCall::Unserialize(mo_stream& stream) { ReadNameAndArguments(stream); }

void CMetaExprCall::Serialize(mo_stream& stream) const { WriteNameAndArguments(stream); }
