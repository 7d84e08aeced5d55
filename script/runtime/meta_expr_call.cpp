// Calls of methods, module functions and natives.
#include "script/runtime/meta_expr_call.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/script_exception.h"
#include "script/runtime/call_arguments.h"
#include "script/runtime/evaluate.h"
#include "script/runtime/meta_class.h"
#include "script/runtime/meta_function.h"
#include "script/runtime/meta_module.h"
#include "script/runtime/method_entry.h"
#include "script/runtime/mo_stream.h"
#include "script/runtime/registry.h"
#include "script/runtime/script_context.h"
#include "script/runtime/string_buffer.h"
#include "script/runtime/user_object.h"

void ArgumentArray::PlaceGrown(const _vm_data& owned) {
  if (!(held_ & kGrown) || count_ == capacity_) {
    const int32_t capacity = GrownCapacity(count_ + 1);
    auto* fresh = new (std::nothrow) _vm_data[capacity];
    if (!fresh) {
      DropValue(owned);
      ThrowError("内存溢出");
    }
    std::copy(data_, data_ + count_, fresh);
    if (data_ != inline_) delete[] data_;
    data_ = fresh;
    capacity_ = capacity;
    held_ |= kGrown;
  }
  data_[count_++] = owned;
}

void ArgumentArray::Release() {
  // Past the inline slots every record holds its own reference (Append).
  for (int32_t i = count_ - 1; i >= 0; --i) {
    if (i >= kInlineSlots || (held_ & (1u << i))) DropValue(data_[i]);
  }
  if (data_ != inline_) delete[] data_;
}

// Inline: every call evaluates its arguments through here.
[[gnu::always_inline]] inline void CMetaExprWithArguments::EvaluateArguments(CScriptContext& context, ArgumentArray& values) const {
  for (const CMetaExpr* argument : arguments_) {
    if (IsLinkedText(argument, context)) [[unlikely]] {
      values.Borrow(LinkedText(argument, context));
      continue;
    }
    values.Adopt(Evaluate(argument, context));
  }
}

void CMetaExprObjectCall::LinkName(const LinkedName& linked) {
  CMetaExprWithArguments::LinkName(linked);
  const auto plain = [](const CMetaExpr* argument) {
    return !argument || argument->GetReach() == CMetaExpr::Reach::kLiteral ||
           argument->GetReach() == CMetaExpr::Reach::kText || argument->GetReach() == CMetaExpr::Reach::kVariable;
  };
  const OwnedNodeList<CMetaExpr>& arguments = GetArguments();
  appendsDirectly_ = target_ && target_->GetReach() == CMetaExpr::Reach::kVariable &&
                     linked.text && std::strcmp(linked.text, "Add") == 0 && arguments.GetCount() <= kDirectAppends &&
                     std::all_of(arguments.begin(), arguments.end(), plain);
  directTexts_.reset();
  if (!appendsDirectly_ || !linked.module) return;
  // The module's texts stay as they are for as long as it lives.
  const auto* module = static_cast<const CMetaModule*>(linked.module);
  directTexts_ = std::make_unique<DirectText[]>(static_cast<size_t>(arguments.GetCount()));
  for (int32_t i = 0; i < arguments.GetCount(); ++i) {
    const CMetaExpr* argument = arguments[i];
    if (!argument || argument->GetReach() != CMetaExpr::Reach::kText) continue;
    const char* text = module->TextAt(static_cast<const CMetaExprString*>(argument)->GetName());
    const size_t length = std::strlen(text);
    if (length <= IStringBuffer::kCopiedLength) directTexts_[i] = DirectText{text, static_cast<uint32_t>(length)};
  }
}

namespace {

// The value of a constant or a variable read without running anything, without a
// count; false where that needs a node's own evaluation or the value's text form
// could run an object's code.
bool ReadPlainly(const CMetaExpr* argument, CScriptContext& context, _vm_data& value) {
  if (!argument) {
    value = VmNull();
    return true;
  }
  switch (argument->GetReach()) {
    case CMetaExpr::Reach::kLiteral:
      value = static_cast<const CMetaExprLiteral*>(argument)->GetValue();
      return value.type != VT_OBJECT && value.type != VT_STRING;
    case CMetaExpr::Reach::kText:
      // The module holds its text constants for as long as the run.
      value = LinkedText(argument, context);
      return true;
    case CMetaExpr::Reach::kVariable: {
      const auto* variable = static_cast<const CMetaExprLocalVar*>(argument);
      const int32_t slot = context.FindVariable(variable->GetName(), variable->GetLinkedSlot());
      if (slot < 0) return false;
      value = context.Variables().ValueAt(slot);
      return IStringBuffer::AppendsPlainly(value);
    }
    default: return false;
  }
}

}  // namespace

bool CMetaExprObjectCall::AppendDirectly(IStringBuffer& buffer, CScriptContext& context, NodeValue& result) const {
  // Every value is read before the first is appended, so a call that falls back
  // has appended nothing. Reading and appending run no script, so no store can
  // change the receiver's variable or free the buffer meanwhile.
  // Short text constants of the running module are copied by their known length.
  const DirectText* texts = linkedName_.module == context.GetModule() ? directTexts_.get() : nullptr;
  _vm_data values[kDirectAppends];
  const OwnedNodeList<CMetaExpr>& arguments = GetArguments();
  const int32_t count = arguments.GetCount();
  if (texts) {
    for (int32_t i = 0; i < count; ++i) {
      if (!texts[i].text && !ReadPlainly(arguments[i], context, values[i])) return false;
    }
    for (int32_t i = 0; i < count; ++i) {
      if (texts[i].text) {
        buffer.AppendText(texts[i].text, texts[i].length);
      } else {
        buffer.Append(values[i]);
      }
    }
  } else {
    for (int32_t i = 0; i < count; ++i) {
      if (!ReadPlainly(arguments[i], context, values[i])) return false;
    }
    for (int32_t i = 0; i < count; ++i) buffer.Append(values[i]);
  }
  if (!statement_) result = NodeValue(VmObject(&buffer));
  return true;
}

// Inline in Execute: the common call reads its arguments there.
[[gnu::always_inline]] inline bool CMetaExprObjectCall::ReadPlainArguments(CScriptContext& context, _vm_data* plain) const {
  int32_t i = 0;
  for (const CMetaExpr* argument : GetArguments()) {
    if (argument->GetReach() == Reach::kLiteral) {
      plain[i++] = static_cast<const CMetaExprLiteral*>(argument)->GetValue();
      continue;
    }
    const auto* variable = static_cast<const CMetaExprLocalVar*>(argument);
    const int32_t slot = FindLinkedVariable(context, variable->GetName(), variable->GetLinkedSlot());
    if (slot < 0) return false;
    const _vm_data& value = context.Variables().ValueAt(slot);
    // The callee may store into the variable by name and over its parameter: an object
    // then goes, and its "delete" runs, only once the call is over, as the tree's
    // counted argument keeps it.
    if (value.type == VT_OBJECT && value.o) return false;
    plain[i++] = value;
  }
  return true;
}

NodeValue CMetaExprObjectCall::Execute(CScriptContext& context) const {
  // The common shape: a method called on the object a variable holds, which nothing
  // can store into while the call runs, so the object outlives the call.
  if (borrowsReceiver_ && context.Linked() && linkedName_.module == context.GetModule()) [[likely]] {
    const auto* variable = static_cast<const CMetaExprLocalVar*>(target_.get());
    const int32_t slot = FindLinkedVariable(context, variable->GetName(), variable->GetLinkedSlot());
    if (slot < 0) return General(context);
    const _vm_data& value = context.Variables().ValueAt(slot);
    if (value.type != VT_OBJECT || !value.o) return General(context);
    _UserObject* instance = AsInstance(value.o);
    if (!instance || instance->GetLevel() != 0) [[unlikely]] {
      if (!instance && appendsDirectly_) return AppendOrCall(value.o, context);
      return CallOn(value.o, instance, context);
    }
    const MethodTable::Entry* linked = instance->LinkedEntry(context.GetModule(), linkedName_.number);
    if (linked && simpleArguments_) [[likely]] {
      _vm_data plain[kPlainArguments];
      if (ReadPlainArguments(context, plain)) [[likely]] {
        const int32_t count = GetArguments().GetCount();
        return linked->value->InvokeMethod(context, instance, instance->ClassAt(linked->depth), count,
                                           count ? plain : nullptr);
      }
    }
    return CallLinked(instance, context);
  }
  return ExecuteOther(context);
}

void CMetaExprObjectCall::LinkReceiver(bool borrowed) {
  borrowsReceiver_ = borrowed;
  decoded_ = false;
  guessClass_ = nullptr;
  guessEntry_ = nullptr;
  if (!borrowed || !simpleArguments_) return;
  const LinkedSlot& receiver = static_cast<const CMetaExprLocalVar*>(target_.get())->GetLinkedSlot();
  if (receiver.depth < 0) return;
  receiverSlot_ = receiver;
  constantsOnly_ = true;
  int32_t i = 0;
  for (const CMetaExpr* argument : GetArguments()) {
    argumentVariables_[i] = nullptr;
    argumentConstants_[i] = VmNull();
    if (argument->GetReach() == Reach::kLiteral) {
      argumentConstants_[i] = static_cast<const CMetaExprLiteral*>(argument)->GetValue();
    } else {
      argumentVariables_[i] = static_cast<const CMetaExprLocalVar*>(argument);
      constantsOnly_ = false;
    }
    ++i;
  }
  decoded_ = true;
}

void CMetaExprObjectCall::GuessClass(const MethodOwners& owners) {
  guessClass_ = nullptr;
  guessEntry_ = nullptr;
  if (!decoded_ || linkedName_.number < 0) return;
  auto found = owners.find(linkedName_.number);
  if (found == owners.end() || found->second.classes != 1) return;
  guessClass_ = found->second.metaClass;
  guessLevels_ = guessClass_->LinkedLevels();
  guessEntry_ = found->second.entry;
}

[[gnu::always_inline]] inline bool CMetaExprObjectCall::ReadDecodedArguments(CScriptContext& context,
                                                                             _vm_data* plain) const {
  const int32_t count = GetArguments().GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const CMetaExprLocalVar* variable = argumentVariables_[i];
    if (!variable) {
      plain[i] = argumentConstants_[i];
      continue;
    }
    const int32_t slot = FindLinkedVariable(context, variable->GetName(), variable->GetLinkedSlot());
    if (slot < 0) return false;
    const _vm_data& value = context.Variables().ValueAt(slot);
    // As ReadPlainArguments: an object is passed counted, the general way.
    if (value.type == VT_OBJECT && value.o) return false;
    plain[i] = value;
  }
  return true;
}

void CMetaExprObjectCall::RunAsStatement(CScriptContext& context) const {
  const CMetaModule* module = context.GetModule();
  if (decoded_ && context.Linked() && linkedName_.module == module) [[likely]] {
    const int32_t slot = context.SlotAtLinkedPlace(receiverSlot_);
    const _vm_data* value = slot >= 0 ? &context.Variables().ValueAt(slot) : nullptr;
    _UserObject* instance = value && value->type == VT_OBJECT ? AsInstance(value->o) : nullptr;
    const MethodTable::Entry* linked = nullptr;
    if (instance) {
      // Null for an instance not at its own level.
      linked = instance->IsLinkedInstance(guessClass_, guessLevels_, module)
                   ? guessEntry_
                   : instance->LinkedEntry(module, linkedName_.number);
    }
    if (linked) [[likely]] {
      const int32_t count = GetArguments().GetCount();
      const CMetaClass* metaClass = instance->ClassAt(linked->depth);
      // Constants are passed from where the link pass keeps them.
      _vm_data plain[kPlainArguments];
      if (constantsOnly_ || ReadDecodedArguments(context, plain)) [[likely]] {
        // Without arguments nothing reads argv.
        linked->value->RunMethod(context, instance, metaClass, count, constantsOnly_ ? argumentConstants_ : plain);
        return;
      }
    }
  }
  Execute(context);
}

NodeValue CMetaExprObjectCall::ExecuteOther(CScriptContext& context) const {
  if (!context.Linked() || linkedName_.module != context.GetModule()) return General(context);
  // `this` at its own level is the running method's object itself, which the
  // method's caller holds: it is called without a reference of its own.
  if (_UserObject* self = ThisInstance(target_.get(), context)) {
    if (self->GetLevel() != 0) return General(context);
    return CallLinked(self, context);
  }
  if (!appendsDirectly_) return General(context);
  // A receiver whose variable may be stored into: only a StringBuffer's Add is direct.
  const auto* variable = static_cast<const CMetaExprLocalVar*>(target_.get());
  const int32_t slot = context.FindVariable(variable->GetName(), variable->GetLinkedSlot());
  if (slot < 0) return General(context);
  const _vm_data& value = context.Variables().ValueAt(slot);
  IStringBuffer* buffer = value.type == VT_OBJECT ? IStringBuffer::Of(value.o) : nullptr;
  if (buffer && buffer->IsInstance()) {
    NodeValue result = NullValue();
    if (AppendDirectly(*buffer, context, result)) return result;
  }
  return General(context);
}

// A StringBuffer's Add of plain values appended directly; any other object's call as
// CallOn makes it. The receiver is borrowed from its variable.
NodeValue CMetaExprObjectCall::AppendOrCall(IScriptObject* target, CScriptContext& context) const {
  IStringBuffer* buffer = IStringBuffer::Of(target);
  if (buffer && buffer->IsInstance()) {
    NodeValue result = NullValue();
    if (AppendDirectly(*buffer, context, result)) return result;
  }
  return CallOn(target, nullptr, context);
}

// A linked call on an instance at its own level that the caller keeps alive.
NodeValue CMetaExprObjectCall::CallLinked(_UserObject* instance, CScriptContext& context) const {
  const MethodTable::Entry* linked = instance->LinkedEntry(context.GetModule(), linkedName_.number);
  if (!linked) return CallOn(instance, instance, context);
  const int32_t count = GetArguments().GetCount();
  _vm_data plain[kPlainArguments];
  if (simpleArguments_ && ReadPlainArguments(context, plain)) {
    return linked->value->InvokeMethod(context, instance, instance->ClassAt(linked->depth), count,
                                       count ? plain : nullptr);
  }
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  return linked->value->InvokeMethod(context, instance, instance->ClassAt(linked->depth), arguments.GetCount(),
                                     arguments.GetData());
}

void CMetaExprObjectCall::LinkArguments() {
  simpleArguments_ = false;
  if (GetArguments().GetCount() > kPlainArguments) return;
  for (const CMetaExpr* argument : GetArguments()) {
    if (!argument) return;
    if (argument->GetReach() == Reach::kVariable) continue;
    if (argument->GetReach() != Reach::kLiteral) return;
    const int32_t type = static_cast<const CMetaExprLiteral*>(argument)->GetValue().type;
    if (type == VT_OBJECT || type == VT_STRING) return;
  }
  simpleArguments_ = true;
}

NodeValue CMetaExprObjectCall::General(CScriptContext& context) const {
  _UserObject* self = ThisInstance(target_.get(), context);
  if (self && self->GetLevel() == 0) return CallOn(self, self, context);
  NodeValue target = Evaluate(target_.get(), context);
  if (target.type != VT_OBJECT || !target.o) ThrowError("call to null");
  return CallOn(target.o, AsInstance(target.o), context);
}

NodeValue CMetaExprObjectCall::CallOn(IScriptObject* target, _UserObject* instance, CScriptContext& context) const {
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  _vm_data out = VmNull();
  const char* name = context.NameTextOf(GetName(), linkedName_);
  // Instances of script classes find methods by name number.
  if (instance) {
    const int32_t number = context.NameIdOf(GetName(), linkedName_);
    const MethodTable::Entry* linked = context.Linked() ? instance->LinkedEntry(context.GetModule(), number) : nullptr;
    if (linked) {
      return linked->value->Invoke(context, instance, instance->ClassAt(linked->depth), linked->value,
                                   arguments.GetCount(), arguments.GetData(), instance);
    }
    return instance->CallMethodValue(context, number, name, arguments.GetCount(), arguments.GetData());
  }
  return NodeValue(*target->Call(&out, name, arguments.GetCount(), arguments.GetData()));
}

const CMetaFunction* FindModuleFunction(CScriptContext& context, const char* name) {
  const CMetaModule* module = context.GetModule();
  const CMetaFunction* function = module ? module->FindFunction(name) : nullptr;
  if (!function) ThrowError(sstring::ConcatText("call to undefine module function:", name).c_str());
  return function;
}

// Out of line, so the linked call saves no registers for it.
[[gnu::noinline]] const CMetaFunction* CMetaExprModuleCall::Lookup(CScriptContext& context) const {
  const CMetaModule* module = context.GetModule();
  const CMetaFunction* function = module ? module->FindFunctionByName(context.NameId(GetName())) : nullptr;
  return function ? function : FindModuleFunction(context, context.NameText(GetName()));
}

void CMetaExprModuleCall::LinkTo(const CMetaModule* module, const CMetaFunction* function) {
  linkedModule_ = module;
  linkedFunction_ = function;
  const int32_t count = GetArguments().GetCount();
  fixed_ = function && count <= FixedArguments::kSlots && function->LinkedParameterCount() >= 0 &&
           count >= function->LinkedParameterCount();
}

NodeValue CMetaExprModuleCall::Execute(CScriptContext& context) const {
  // fixed_ holds only with a linked function.
  if (fixed_ && context.Linked() && linkedModule_ == context.GetModule()) [[likely]] {
    return linkedFunction_->InvokeLinked(context, GetArguments());
  }
  return CallByArray(context);
}

// Out of line, so the fixed call saves no registers for it.
[[gnu::noinline]] NodeValue CMetaExprModuleCall::CallByArray(CScriptContext& context) const {
  const CMetaFunction* function = linkedFunction_;
  if (!function || !context.Linked() || linkedModule_ != context.GetModule()) function = Lookup(context);
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  return function->Invoke(context, nullptr, nullptr, function, arguments.GetCount(), arguments.GetData());
}

NodeValue CMetaExprCall::Execute(CScriptContext& context) const {
  NativeFunction function = nullptr;
  const ScriptRegistry* registry = context.GetRegistry();
  if (!registry || !registry->FindNative(context.NameText(GetName()), &function) || !function) {
    return NullValue();
  }
  ArgumentArray arguments;
  EvaluateArguments(context, arguments);
  _vm_data out = VmNull();
  return NodeValue(*function(&out, &context, arguments.GetCount(), arguments.GetData()));
}

void CMetaExprWithArguments::ReadNameAndArguments(mo_stream& stream) {
  name_ = stream.ReadName();
  stream.ReadList(arguments_);
}

void CMetaExprWithArguments::WriteNameAndArguments(mo_stream& stream) const {
  stream.WriteInt(name_);
  stream.WriteList(arguments_);
}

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
