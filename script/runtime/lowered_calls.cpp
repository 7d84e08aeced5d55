// The lowered calls: of module functions, natives, methods of instances and of library
// objects, and new.
#include "script/runtime/lowered_ops.h"

#include "script/runtime/lowered_int_faces.h"
#include "script/runtime/lowered_row_lists.h"

namespace lowered {

using namespace faces;

namespace {

// ---- calls

void Arguments(const LoweredOp& op, CScriptContext& context, ArgumentArray& values) {
  for (int32_t i = 0; i < op.Count(); ++i) {
    const LoweredOp& argument = *op.List()[i];
    // A plain record holds no reference: nothing to count or release.
    _vm_data record;
    if (argument.plain && argument.plain(argument, context, record)) [[likely]] {
      values.Borrow(record);
      continue;
    }
    // The module holds its text constants for as long as the run.
    if (argument.string) {
      values.Borrow(VmString(argument.string));
      continue;
    }
    values.Adopt(argument.eval(argument, context));
  }
}

// A few arguments in fixed room: plain records, and a bit for each that holds a
// reference of its own, released when the call is over (the last one first).
template <int32_t kCount>
class FixedArguments {
 public:
  static constexpr int32_t kSlots = kCount;

  FixedArguments() = default;
  FixedArguments(const FixedArguments&) = delete;
  FixedArguments& operator=(const FixedArguments&) = delete;
  ~FixedArguments() {
    if (held_) [[unlikely]] Release();
  }

  // kKnown, when known, is op.Count().
  template <int32_t kKnown = -1>
  VY_ALWAYS_INLINE void Evaluate(const LoweredOp& op, CScriptContext& context) {
    const int32_t count = kKnown >= 0 ? kKnown : op.Count();
    for (int32_t i = 0; i < count; ++i) {
      const LoweredOp& argument = *op.List()[i];
      if (argument.plain && argument.plain(argument, context, values_[i])) [[likely]] continue;
      // The module holds its text constants for as long as the run.
      if (argument.string) {
        values_[i] = VmString(argument.string);
        borrowed_ = true;
        continue;
      }
      // A variable's plain face declines only a value that holds a reference, and leaves
      // its record: the call takes a reference of its own without reading it again.
      if (argument.plain == VariablePlain && HoldsReference(values_[i])) {
        HoldValue(values_[i]);
        held_ |= 1u << i;
        continue;
      }
      values_[i] = argument.eval(argument, context).Detach();
      if (HoldsReference(values_[i])) held_ |= 1u << i;
    }
  }
  // False when no argument holds a reference.
  bool MayHold() const { return held_ || borrowed_; }
  const _vm_data* Data() const { return values_; }
  // Null when there are no arguments, as callees expect.
  int32_t Count(const LoweredOp& op) const { return op.Count(); }
  _vm_data* Data(const LoweredOp& op) { return op.Count() ? values_ : nullptr; }

 private:
  [[gnu::noinline]] void Release() {
    while (held_) {
      const int32_t i = 31 - __builtin_clz(held_);
      held_ &= ~(1u << i);
      DropValue(values_[i]);
    }
  }

  uint32_t held_ = 0;
  bool borrowed_ = false;
  _vm_data values_[kSlots];
};

using FewArguments = FixedArguments<4>;
// Library methods take their arguments as one span, however many the call has.
using LibraryArguments = FixedArguments<8>;

// A call's arguments evaluated straight into new slots at the end of the variable
// stack, where they become the callee's parameters once its frame is pushed over them
// (CMetaFunction::EnterLowered). The slots bear no name until then, so that nothing
// finds them while the later arguments run. A value that holds a reference of its own
// is held by the call as well until the call is over, as every call's arguments are.
// kSlots bounds the count of arguments: calls of up to four take the room of four.
template <int32_t kSlots>
class StackArguments {
 public:
  explicit StackArguments(CScriptContext& context)
      : variables_(context.Variables()), first_(variables_.GetCount()) {}
  StackArguments(const StackArguments&) = delete;
  StackArguments& operator=(const StackArguments&) = delete;
  ~StackArguments() {
    if (held_) [[unlikely]] Release();
  }
  // From the handler of a throw: the arguments are still there when an argument or the
  // call's entry threw before the frame took them. Apart from the destructor, so that a
  // call that returns does not look.
  [[gnu::cold, gnu::noinline]] void Abandon() {
    if (variables_.GetCount() > first_) variables_.DropFrom(first_);
  }

  // kCount, when known, is op.Count(). kFirst and kSecond, when not null, are the first
  // and the second argument's plain faces, read inline (WithArgumentFace). kSkip: the
  // entries of op.List() before the arguments (counted in kCount, when known, apart from them).
  template <int32_t kCount = -1, LoweredOp::Plain kFirst = nullptr, LoweredOp::Plain kSecond = nullptr,
            int32_t kSkip = 0>
  VY_ALWAYS_INLINE void Evaluate(const LoweredOp& op, CScriptContext& context) {
    const int32_t count = kCount >= 0 ? kCount : op.Count() - kSkip;
    variables_.Reserve(count);
    // A count known when lowered leaves no loop.
#pragma GCC unroll 8
    for (int32_t i = 0; i < count; ++i) {
      const LoweredOp& argument = *op.List()[i + kSkip];
      _vm_data* slot = variables_.PushUnnamedInRoom();
      // A plain face can still throw (an operator's error): the slot must not hold a
      // stray record then.
      slot->type = VT_NONE;
      if constexpr (!kSameFace<kFirst, nullptr>) {
        if (i == 0) {
          if (PlainOf<kFirst>(argument, context, *slot)) [[likely]] continue;
          Place(argument, context, i);
          continue;
        }
      }
      if constexpr (!kSameFace<kSecond, nullptr>) {
        if (i == 1) {
          if (PlainOf<kSecond>(argument, context, *slot)) [[likely]] continue;
          Place(argument, context, i);
          continue;
        }
      }
      if (argument.plain) [[likely]] {
        if (argument.plain(argument, context, *slot)) [[likely]] continue;
      } else if (!argument.string) {
        // A call or another value that can only be made: into the slot once made, since
        // the stack may move while it is.
        NodeValue value = argument.eval(argument, context);
        if (HoldsReference(value)) [[unlikely]] {
          Keep(value.Detach(), i);
          continue;
        }
        *variables_.PlainAt(first_ + i) = value.Detach();
        continue;
      }
      Place(argument, context, i);
    }
  }
  int32_t First() const { return first_; }

 private:
  // The slot takes over the reference owned, and the call holds one of its own.
  [[gnu::noinline]] void Keep(const _vm_data& owned, int32_t i) {
    kept_[i] = owned;
    HoldValue(owned);
    held_ |= 1u << i;
    variables_.Adopt(first_ + i, owned);
  }
  [[gnu::noinline]] void Place(const LoweredOp& argument, CScriptContext& context, int32_t i) {
    const int32_t at = first_ + i;
    // A plain face that declined may have left a record it does not own.
    *variables_.PlainAt(at) = MakeVm(VT_NONE);
    if (argument.string) {
      // The module holds its text constants for as long as the run.
      const _vm_data text = VmString(argument.string);
      HoldValue(text);
      variables_.Adopt(at, text);
      return;
    }
    NodeValue value = argument.eval(argument, context);
    if (HoldsReference(value)) return Keep(value.Detach(), i);
    variables_.Adopt(at, value.Detach());
  }
  [[gnu::noinline]] void Release() {
    for (int32_t i = kSlots - 1; i >= 0; --i) {
      if (held_ & (1u << i)) DropValue(kept_[i]);
    }
  }

  VariableStack& variables_;
  const int32_t first_;
  uint32_t held_ = 0;
  _vm_data kept_[kSlots];
};

// Calls of up to this many arguments enter their callee from the variable stack;
// calls of up to kFewStackArguments are counted when lowered (kCount), and calls of
// module functions of up to kMaxStackArguments parameters.
constexpr int32_t kFewStackArguments = 4;
constexpr int32_t kMaxStackArguments = 8;
template <int32_t kCount>
using StackArgumentsFor =
    StackArguments<kCount >= 0 && kCount <= kFewStackArguments ? kFewStackArguments : kMaxStackArguments>;

// The callee's parameters are all there and distinct, one per argument.
bool EntersWith(const CMetaFunction& callee, const LoweredOp& op) {
  const LoweredFunction* lowered = callee.GetLowered();
  return lowered && lowered->pushes && lowered->count == op.Count() && op.Count() <= kMaxStackArguments;
}

// A call of a module function whose kCount parameters its arguments fill one to one.
// kPasses: a throw leaving the callee comes back pending (PassThrows). kFirst and
// kSecond as for StackArguments::Evaluate.
template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr,
          LoweredOp::Plain kSecond = nullptr>
NodeValue EnterModuleFunction(const LoweredOp& op, CScriptContext& context) {
  StackArgumentsFor<kCount> arguments(context);
  try {
    arguments.template Evaluate<kCount, kFirst, kSecond>(op, context);
    return op.Site().callee->EnterLowered<kCount, kPasses>(context, nullptr, nullptr, nullptr, arguments.First());
  } catch (...) {
    arguments.Abandon();
    throw;
  }
}

// The callee's parameters are distinct and have constant defaults; the call passes
// fewer arguments than there are parameters.
bool EntersWithDefaults(const CMetaFunction& callee, const LoweredOp& op) {
  const LoweredFunction* lowered = callee.GetLowered();
  return lowered && lowered->pushes && lowered->defaults && op.Count() < lowered->count &&
         op.Count() <= kMaxStackArguments;
}

// A call of a module function whose last parameters take their defaults: the constants
// follow the arguments on the stack as the parameters they become. kCount, when known,
// is the count of parameters. kPasses and kFirst as for EnterModuleFunction.
template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr>
NodeValue EnterModuleFunctionWithDefaults(const LoweredOp& op, CScriptContext& context) {
  // The arguments are fewer than kCount.
  StackArgumentsFor<kCount> arguments(context);
  try {
    arguments.template Evaluate<-1, kFirst>(op, context);
    const LoweredFunction& lowered = *op.Site().callee->GetLowered();
    const int32_t count = kCount >= 0 ? kCount : lowered.count;
    VariableStack& variables = context.Variables();
    variables.Reserve(count - op.Count());
    for (int32_t i = op.Count(); i < count; ++i) *variables.PushUnnamedInRoom() = lowered.defaults[i];
    return op.Site().callee->EnterLowered<kCount, kPasses>(context, nullptr, nullptr, nullptr, arguments.First());
  } catch (...) {
    arguments.Abandon();
    throw;
  }
}

// The plain faces a call's first argument is read through inline: a constant, a variable,
// or an operator on a variable and an int constant; visit.operator()<nullptr>() for any
// other argument, read through its face as it stands.
template <class Visit>
void WithArgumentFace(const LoweredOp& argument, Visit&& visit) {
  const bool known =
      VisitKnown<&ConstantPlain, &VariablePlain, &VariableWithIntPlain<OP_ADD>, &VariableWithIntPlain<OP_SUB>,
                 &VariableWithIntPlain<OP_MUL>, &VariableWithIntPlain<OP_MOD>>(argument.plain, visit);
  if (!known) visit.template operator()<nullptr>();
}

// The fewer faces a later argument is read through inline: a constant, a variable, or a
// variable with an int constant added or taken away, as a recursive call passes them.
template <class Visit>
void WithLaterArgumentFace(const LoweredOp& argument, Visit&& visit) {
  const bool known = VisitKnown<&ConstantPlain, &VariablePlain, &VariableWithIntPlain<OP_ADD>,
                                &VariableWithIntPlain<OP_SUB>>(argument.plain, visit);
  if (!known) visit.template operator()<nullptr>();
}

// Calls visit.operator()<kCount, kFirst, kSecond>() for a call's count of arguments (up to
// kMost) with the faces its first two (kSeconds: its first) are read through inline when
// it passes a few; a face is null where none is picked.
template <int32_t kMost, bool kSeconds, class Visit>
void WithArgumentFaces(const LoweredOp& op, Visit&& visit) {
  WithCode(op.Count(), std::make_integer_sequence<int32_t, kMost + 1>(), [&]<int32_t kCount>() {
    if constexpr (kCount >= 1 && kCount <= 3) {
      WithArgumentFace(*op.List()[0], [&]<LoweredOp::Plain kFirst>() {
        if constexpr (kSeconds && kCount >= 2) {
          WithLaterArgumentFace(*op.List()[1], [&]<LoweredOp::Plain kSecond>() {
            visit.template operator()<kCount, kFirst, kSecond>();
          });
        } else {
          visit.template operator()<kCount, kFirst, nullptr>();
        }
      });
    } else {
      visit.template operator()<kCount, nullptr, nullptr>();
    }
  });
}

// The entry of a call whose arguments fill the module function's parameters one to one:
// counted, with its first arguments read inline when a few are passed.
template <bool kPasses>
LoweredOp::Eval ModuleEntry(const LoweredOp& op) {
  LoweredOp::Eval entry = nullptr;
  WithArgumentFaces<kMaxStackArguments, true>(op, [&]<int32_t kCount, LoweredOp::Plain kFirst, LoweredOp::Plain kSecond>() {
    entry = EnterModuleFunction<kCount, kPasses, kFirst, kSecond>;
  });
  return entry;
}

// The entry of a call whose last parameters take their defaults: counted by the module
// function's parameters, with its first argument read inline when they are a few.
template <bool kPasses>
LoweredOp::Eval DefaultsEntry(const LoweredOp& op) {
  LoweredOp::Eval entry = EnterModuleFunctionWithDefaults<-1, kPasses>;
  const int32_t count = op.Site().callee->GetLowered()->count;
  WithCode(count, std::make_integer_sequence<int32_t, kMaxStackArguments + 1>(), [&]<int32_t kCount>() {
    if constexpr (kCount >= 1) entry = EnterModuleFunctionWithDefaults<kCount, kPasses>;
    if constexpr (kCount >= 2 && kCount <= 5) {
      if (op.Count() == 0) return;
      WithArgumentFace(*op.List()[0], [&]<LoweredOp::Plain kFirst>() {
        entry = EnterModuleFunctionWithDefaults<kCount, kPasses, kFirst>;
      });
    }
  });
  return entry;
}

NodeValue CallModule(const LoweredOp& op, CScriptContext& context) {
  // Functions of the running module run their executable form.
  if (op.Count() <= FewArguments::kSlots && context.Lowered()) [[likely]] {
    FewArguments arguments;
    arguments.Evaluate(op, context);
    return op.Site().callee->CallLowered(context, nullptr, nullptr, nullptr, op.Count(), arguments.Data(op),
                                  arguments.MayHold());
  }
  ArgumentArray arguments;
  Arguments(op, context, arguments);
  return op.Site().callee->Invoke(context, nullptr, nullptr, op.Site().callee, arguments.GetCount(), arguments.GetData());
}

NodeValue CallNative(const LoweredOp& op, CScriptContext& context) {
  NativeFunction function = FindNativeFunction(context, op.Site().text);
  if (!function) return NullValue();
  ArgumentArray arguments;
  Arguments(op, context, arguments);
  return CallNativeFunction(context, function, arguments);
}

// echo(...) when the run's "echo" is the engine's own: every argument is evaluated first,
// as for any native, then each text goes into the output as the native writes it, a
// number's without a string of its own.
NodeValue CallEcho(const LoweredOp& op, CScriptContext& context) {
  if (op.Count() > LibraryArguments::kSlots || FindNativeFunction(context, op.Site().text) != NativeEcho) [[unlikely]] {
    return CallNative(op, context);
  }
  LibraryArguments arguments;
  arguments.Evaluate(op, context);
  EnterNative();
  const _vm_data* values = arguments.Data();
  for (int32_t i = 0; i < op.Count(); ++i) {
    const _vm_data& value = values[i];
    if (value.type == VT_STRING) {
      if (value.s) context.Echo(value.s);
      continue;
    }
    if (value.type == VT_OBJECT) {
      _vm_data out = VmNull();
      NativeEcho(&out, &context, 1, const_cast<_vm_data*>(&value));
      continue;
    }
    NumberRoom room;
    const std::string_view text = NumberTextView(value, room);
    if (!text.empty()) context.EchoText(text);
  }
  return NullValue();
}

// Any count of arguments, in an ArgumentArray.
class ManyArguments {
 public:
  void Evaluate(const LoweredOp& op, CScriptContext& context) { Arguments(op, context, values_); }
  int32_t Count(const LoweredOp&) const { return values_.GetCount(); }
  _vm_data* Data(const LoweredOp&) { return values_.GetData(); }
  bool MayHold() const { return true; }

 private:
  ArgumentArray values_;
};

// new("C") of a class of the module, found when lowering (the site's owner): the class's plan
// builds the instance without searching any name. The arguments are evaluated as the
// native's are; the class name, a text constant, has no effect of its own.
template <class Values>
NodeValue NewWith(const LoweredOp& op, CScriptContext& context) {
  Values arguments;
  arguments.Evaluate(op, context);
  EnterNative();
  const int32_t argc = arguments.Count(op) - 1;
  return NodeValue(VmObject(NewUserObject(context, op.Site().owner, argc, argc > 0 ? arguments.Data(op) + 1 : nullptr)));
}

// The run's "new" is the engine's own: a host may have put another native in its place.
VY_ALWAYS_INLINE inline bool OwnNew(const LoweredOp& op, const CScriptContext& context) {
  NativeFunction function = nullptr;
  return context.FindNative(op.Site().text, &function) && function == NativeNew;
}

NodeValue NewObject(const LoweredOp& op, CScriptContext& context) {
  if (!OwnNew(op, context) || !op.Site().owner->PlanFor(context.GetModule())) [[unlikely]] return CallNative(op, context);
  if (op.Count() <= FewArguments::kSlots) [[likely]] return NewWith<FewArguments>(op, context);
  return NewWith<ManyArguments>(op, context);
}

// new("C", ...) of kCount arguments after the class name, when one level of C has a "new"
// that runs anything (the others' run nothing) and it takes them one to one, without
// handing its object on: the arguments are evaluated onto the variable stack and become
// its parameters there, as a module function's do, and it runs on the instance itself.
// Any other case goes the general way before anything is evaluated.
template <int32_t kCount>
NodeValue NewEntered(const LoweredOp& op, CScriptContext& context) {
  const ObjectPlan* plan = op.Site().owner->PlanFor(context.GetModule());
  if (!OwnNew(op, context) || !plan || plan->entered < 0) [[unlikely]] return NewObject(op, context);
  const CMetaFunction& constructor = *plan->levels[plan->entered].constructor;
  if (!constructor.RunsLowered(context)) [[unlikely]] return NewObject(op, context);
  const LoweredFunction& lowered = *constructor.GetLowered();
  if (lowered.exposesThis || !lowered.pushes || lowered.count != kCount) return NewObject(op, context);
  StackArgumentsFor<kCount> arguments(context);
  try {
    arguments.template Evaluate<kCount, nullptr, nullptr, 1>(op, context);
    sobject<_UserObject> instance = _UserObject::Begin(context, op.Site().owner, *plan);
    // Root first, as the general way runs them.
    for (int32_t i = static_cast<int32_t>(plan->levels.size()) - 1; i >= 0; --i) {
      const ObjectPlan::Level& level = plan->levels[i];
      if (i == plan->entered) {
        constructor.EnterLowered<kCount, false>(context, instance.get(), level.metaClass, instance.get(),
                                                arguments.First());
      } else if (level.constructor) {
        // Runs nothing, but counts against the depth and the time limits.
        CScriptContext::CallLevel call(context);
      }
    }
    instance->Constructed();
    return NodeValue(VmObject(AtCountZero(instance.Leak())));
  } catch (...) {
    arguments.Abandon();
    throw;
  }
}

// op.code of a method call whose arguments all read without effect.
constexpr int32_t kPlainArguments = 1;

// The evaluated target of a call, held while the call runs: the method may rebind the
// variable that held it (a name it does not declare is the caller's). An instance is
// counted without a virtual call.
struct HeldTarget {
  HeldTarget() = default;
  HeldTarget(const HeldTarget&) = delete;
  HeldTarget& operator=(const HeldTarget&) = delete;
  ~HeldTarget() {
    if (instance) {
      instance->Release();
    } else if (!borrowed && !lent) {
      DropValue(value);
    }
  }
  // A lent value is counted from here on, before any script code can run.
  void Hold() {
    if (!lent) return;
    HoldValue(value);
    lent = false;
  }
  _UserObject* instance = nullptr;
  _vm_data value = MakeVm(VT_NONE);  // any other target
  bool borrowed = false;             // value is held by the registry or the run
  bool lent = false;                 // value is held by the variable it was read from (Hold)
};

// A library method called with the arguments as they are kept, none counted (LendArguments),
// when it lends and they all can be; null, with nothing done, when not. The result lies
// at the record it points to.
template <int32_t kCount>
const _vm_data* CallLentLibrary(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                                const ScriptMethod* method, _vm_data& out);

// A call's result that a statement drops: a new object or string goes at once; the
// target itself, which is held elsewhere, is left as it is.
VY_ALWAYS_INLINE inline void DropCallResult(const _vm_data& result, const IScriptObject* target) {
  if (result.type == VT_OBJECT && result.o == target) return;
  HoldValue(result);
  DropValue(result);
}

// Every method call the direct entry below does not take.
template <class Arguments>
NodeValue CallMethodWith(const LoweredOp& op, CScriptContext& context, IScriptObject* object, _UserObject* instance,
                         const MethodTable::Entry* entry) {
  Arguments arguments;
  arguments.Evaluate(op, context);
  if (!entry) {
    return CallObjectMethod(context, object, instance, op.name, op.Site().text, arguments.Count(op), arguments.Data(op));
  }
  const CMetaFunction* method = entry->value.method;
  const CMetaClass* metaClass = entry->value.level;
  if (method->RunsLowered(context)) [[likely]] {
    return method->CallLowered(context, object, metaClass, instance, arguments.Count(op), arguments.Data(op),
                               arguments.MayHold());
  }
  return method->Invoke(context, object, metaClass, method, arguments.Count(op), arguments.Data(op), instance);
}

// The method of a library object's class that the call names, found by the class's table
// once per class the call site meets; null when the object answers the name only by
// name (or has no table).
VY_ALWAYS_INLINE inline const ScriptMethod* LibraryMethod(const LoweredOp& op, IScriptObject* object) {
  return LibraryMember(op, object, &IScriptMethods::FindMethod);
}

template <class Arguments>
NodeValue CallLibraryWith(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                          const ScriptMethod* method) {
  Arguments arguments;
  arguments.Evaluate(op, context);
  EnterNative();
  _vm_data out = VmNull();
  return NodeValue(*method->Invoke(object, &out, arguments.Count(op), arguments.Data(op)));
}

// A method of a library object called by its number: no name is looked up, and the
// arguments stay in fixed room when they are few.
[[gnu::noinline]] NodeValue CallLibraryMethod(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                                              const ScriptMethod* method) {
  if (op.Count() <= LibraryArguments::kSlots) [[likely]] {
    return CallLibraryWith<LibraryArguments>(op, context, object, method);
  }
  return CallLibraryWith<ManyArguments>(op, context, object, method);
}

[[gnu::noinline]] NodeValue CallMethodAnyway(const LoweredOp& op, CScriptContext& context, IScriptObject* object,
                                             _UserObject* instance) {
  const MethodTable::Entry* entry = instance ? instance->LinkedEntry(context.GetModule(), op.name) : nullptr;
  if (op.Count() <= FewArguments::kSlots) [[likely]] {
    return CallMethodWith<FewArguments>(op, context, object, instance, entry);
  }
  return CallMethodWith<ManyArguments>(op, context, object, instance, entry);
}

// The target of any kind, evaluated and held: the instance behind it, or null.
[[gnu::noinline]] _UserObject* EvaluateTarget(const LoweredOp& op, CScriptContext& context, HeldTarget& target) {
  target.value = op.a->eval(*op.a, context).Detach();
  if (target.value.type != VT_OBJECT || !target.value.o) [[unlikely]] CheckCallTarget(target.value);
  _UserObject* instance = AsInstance(target.value.o);
  if (instance) {
    target.instance = instance;
    target.value = MakeVm(VT_NONE);
  }
  return instance;
}

// A target read from a variable is taken from its slot, without a value made and dropped.
VY_ALWAYS_INLINE inline _UserObject* HoldTarget(const LoweredOp& op, CScriptContext& context,
                                                HeldTarget& target) {
  if (op.a->eval == VariableValue) [[likely]] {
    const int32_t slot = SlotOf(op.a->slot, context);
    if (slot >= 0) [[likely]] {
      const _vm_data& value = context.Variables().ValueAt(slot);
      _UserObject* instance = value.type == VT_OBJECT ? AsInstance(value.o) : nullptr;
      if (instance) [[likely]] {
        instance->AddRef();
        target.instance = instance;
        return instance;
      }
      // A library's object (an array, a map) is held from the slot, as evaluating the
      // variable would hold it; lent when the arguments run no code, until the call
      // knows whether its method runs any.
      if (value.type == VT_OBJECT && value.o) {
        target.value = value;
        if (op.code == kPlainArguments) {
          target.lent = true;
        } else {
          HoldValue(value);
        }
        return nullptr;
      }
    } else if (IScriptObject* object = static_cast<const CMetaExprLocalVar*>(op.a->node)->PredefinedObject(context);
               object && !AsInstance(object)) {
      // A library's object of the registry ("string", "tool") needs no count of its own.
      target.value = VmObject(object);
      target.borrowed = true;
      return nullptr;
    }
  }
  return EvaluateTarget(op, context, target);
}

// The class-table entry of the call's method when the arguments enter it directly,
// kept by the call site for the next instance of the same class; else null.
[[gnu::noinline]] const MethodTable::Entry* EnteredEntry(const LoweredOp& op, CScriptContext& context,
                                                         const _UserObject& instance) {
  const MethodTable::Entry* entry = instance.LinkedEntry(context.GetModule(), op.name);
  if (!entry || !EntersWith(*entry->value.method, op) || !entry->value.method->RunsLowered(context)) return nullptr;
  if (entry->value.owner == instance.CallClass()) op.Site().site->entries.Keep(entry);
  return entry;
}

// A library object's method, found by its class's table, called with the target held.
// kCount and kDrops as for CallObjectInline.
template <int32_t kCount, bool kDrops>
VY_ALWAYS_INLINE inline NodeValue CallTargetLibrary(const LoweredOp& op, CScriptContext& context,
                                                    IScriptObject* object, const ScriptMethod* method,
                                                    HeldTarget& target) {
  if constexpr (kCount >= 0) {
    _vm_data out;
    if (const _vm_data* result = CallLentLibrary<kCount>(op, context, object, method, out)) {
      if constexpr (kDrops) {
        DropCallResult(*result, object);
        return NodeValue();
      }
      return NodeValue(*result);
    }
  }
  target.Hold();
  return CallLibraryMethod(op, context, object, method);
}

// "a.Add(x)" on a row list (LoweredOp::adds): the list's own Add, without its class's
// method table, and the list itself as the value, as its method gives it. The argument
// is read without any effect when it can be (kFirst as for CallObjectInline), else made
// with the target held, as for any method.
template <bool kDrops, LoweredOp::Plain kFirst>
VY_ALWAYS_INLINE inline NodeValue AddToTargetList(const LoweredOp& op, CScriptContext& context,
                                                  IScriptCollection& list, HeldTarget& target) {
  const LoweredOp& argument = *op.List()[0];
  _vm_data value;
  if (ListArgument<kFirst>(argument, context, value)) [[likely]] {
    EnterNative();
    list.Add(value);
  } else {
    target.Hold();
    const NodeValue made = argument.eval(argument, context);
    EnterNative();
    list.Add(made);
  }
  if constexpr (kDrops) {
    return NodeValue();
  } else {
    return NodeValue(VmObject(&list));
  }
}

// A method of an instance at its own level is found in its class's table, through the
// entry the call site kept when the class is the same; when the arguments fill its
// parameters one to one, the call enters it at once. kCount, when known, is op.Count(),
// which a method entered that way has as its count of parameters. kPasses: a throw
// leaving a method entered that way comes back pending (PassThrows).
// kDrops: the call is a statement, its value dropped. kFirst and kSecond as for
// StackArguments::Evaluate.
template <int32_t kCount, bool kPasses = false, bool kDrops = false, LoweredOp::Plain kFirst = nullptr,
          LoweredOp::Plain kSecond = nullptr>
VY_ALWAYS_INLINE inline NodeValue CallObjectInline(const LoweredOp& op, CScriptContext& context) {
  // `this` at its own level is the running method's object, which its caller holds.
  _UserObject* instance = op.self ? RunningInstance(context) : nullptr;
  IScriptObject* object = instance;
  HeldTarget target;
  if (!instance || instance->GetLevel() != 0) {
    instance = HoldTarget(op, context, target);
    object = instance ? instance : target.value.o;
    if (!instance) {
      if constexpr (kCount == 1) {
        if (op.adds) {
          if (IScriptCollection* list = RowListOf(object)) return AddToTargetList<kDrops, kFirst>(op, context, *list, target);
        }
      }
      if (const ScriptMethod* method = LibraryMethod(op, object)) {
        return CallTargetLibrary<kCount, kDrops>(op, context, object, method, target);
      }
      target.Hold();
    }
  }
  if (instance) [[likely]] {
    // Every entry a site keeps is of the module whose run this is.
    const MethodTable::Entry* entry = op.Site().site->entries.Find(instance->CallClass());
    if (!entry || !context.Lowered()) [[unlikely]] {
      entry = EnteredEntry(op, context, *instance);
    }
    if (entry) [[likely]] {
      StackArgumentsFor<kCount> arguments(context);
      try {
        arguments.template Evaluate<kCount, kFirst, kSecond>(op, context);
        return entry->value.method->EnterLowered<kCount, kPasses>(context, object, entry->value.level, instance,
                                                                   arguments.First());
      } catch (...) {
        arguments.Abandon();
        throw;
      }
    }
  }
  return CallMethodAnyway(op, context, object, instance);
}

template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr, LoweredOp::Plain kSecond = nullptr>
NodeValue CallObject(const LoweredOp& op, CScriptContext& context) {
  return CallObjectInline<kCount, kPasses, false, kFirst, kSecond>(op, context);
}

// The library object of a bare name no variable holds ("string", "tool") and its methods'
// table, found once per run; one whose object is null when the name gives none of them.
[[gnu::noinline]] const RegistryCache::Library* FindLibrary(const LoweredOp& target, CScriptContext& context) {
  IScriptObject* object = static_cast<const CMetaExprLocalVar*>(target.node)->PredefinedObject(context);
  const IScriptMethods* methods = nullptr;
  if (object && !AsInstance(object)) {
    methods = static_cast<const IScriptMethods*>(object->QueryContract(CK_METHODS));
  }
  if (!methods) object = nullptr;
  return context.KeepLibrary(target.slot.name, object, methods);
}

// The arguments of a call marked kPlainArguments to a method that lends (ScriptMethod):
// a string a variable holds goes as it is kept, with no count taken. False when an
// argument is any other value that holds a reference (the values are then of no account:
// reading them again has no effect).
template <int32_t kCount>
VY_ALWAYS_INLINE inline bool LendArguments(const LoweredOp& op, CScriptContext& context, _vm_data* values) {
  for (int32_t i = 0; i < kCount; ++i) {
    const LoweredOp& argument = *op.List()[i];
    if (argument.string) {
      // The module holds its text constants for as long as the run.
      values[i] = VmString(argument.string);
      continue;
    }
    if (argument.plain(argument, context, values[i])) [[likely]] continue;
    if (argument.plain != VariablePlain || values[i].type != VT_STRING) return false;
  }
  return true;
}

// "string.Mid(s, i, 1)": a target named by a bare name that no variable holds calls the
// method the site last found in the table of the run's library object of that name, its
// kCount arguments in fixed room. A variable of that name, in any frame, is still found
// first; every other case is the general call.
template <int32_t kCount>
VY_ALWAYS_INLINE inline const _vm_data* CallLentLibrary(const LoweredOp& op, CScriptContext& context,
                                                        IScriptObject* object, const ScriptMethod* method,
                                                        _vm_data& out) {
  if (op.code != kPlainArguments || !method->lends) return nullptr;
  _vm_data values[kCount ? kCount : 1];
  if (!LendArguments<kCount>(op, context, values)) [[unlikely]] return nullptr;
  EnterNative();
  out = VmNull();
  return method->Invoke(object, &out, kCount, kCount ? values : nullptr);
}

// Every call on a bare name that the library's table does not take, out of line so the
// library's own calls stay short.
template <int32_t kCount, bool kPasses>
[[gnu::noinline]] NodeValue CallNamedAnyway(const LoweredOp& op, CScriptContext& context) {
  return CallObjectInline<kCount, kPasses>(op, context);
}

template <int32_t kCount, bool kPasses = false>
NodeValue CallNamedLibrary(const LoweredOp& op, CScriptContext& context) {
  const LoweredOp& target = *op.a;
  if (context.Variables().Find(target.slot.name) < 0) [[likely]] {
    const RegistryCache::Library* library = context.FindLibrary(target.slot.name);
    if (!library) [[unlikely]] library = FindLibrary(target, context);
    const ScriptMethod* method = op.Site().method.load(std::memory_order_acquire);
    if (library->object && method && method->table == library->methods) [[likely]] {
      _vm_data out;
      if (const _vm_data* result = CallLentLibrary<kCount>(op, context, library->object, method, out)) [[likely]] {
        return NodeValue(*result);
      }
      FixedArguments<kCount ? kCount : 1> arguments;
      arguments.template Evaluate<kCount>(op, context);
      EnterNative();
      out = VmNull();
      return NodeValue(*method->Invoke(library->object, &out, kCount, arguments.Data(op)));
    }
  }
  return CallNamedAnyway<kCount, kPasses>(op, context);
}

// A method call as a condition ("if (m.Exists(k))"): a library object a variable holds,
// its method lent the arguments, gives its value straight to the test, without the
// call's value made and dropped; every other case tests the call's value.
template <int32_t kCount>
bool LibraryCallTruth(const LoweredOp& op, CScriptContext& context) {
  const int32_t slot = op.a->eval == VariableValue ? SlotOf(op.a->slot, context) : -1;
  if (slot >= 0) [[likely]] {
    const _vm_data& value = context.Variables().ValueAt(slot);
    if (value.type == VT_OBJECT && value.o && !AsInstance(value.o)) [[likely]] {
      IScriptObject* object = value.o;
      if (const ScriptMethod* method = LibraryMethod(op, object)) [[likely]] {
        _vm_data out;
        if (const _vm_data* result = CallLentLibrary<kCount>(op, context, object, method, out)) [[likely]] {
          if (!HoldsReference(*result)) return IsTrue(*result);
          // The object itself is held by the variable; anything else new goes now.
          if (result->type == VT_OBJECT && result->o == object) return true;
          return IsTrue(NodeValue(*result));
        }
      }
    }
  }
  return IsTrue(op.eval(op, context));
}

template <int32_t kCount, bool kPasses = false>
void RunNamedLibrary(const LoweredOp& op, CScriptContext& context) {
  CallNamedLibrary<kCount, kPasses>(op, context);
}

// A call as a statement, its value dropped.
template <int32_t kCount, bool kPasses = false, LoweredOp::Plain kFirst = nullptr, LoweredOp::Plain kSecond = nullptr>
void RunCallObject(const LoweredOp& op, CScriptContext& context) {
  CallObjectInline<kCount, kPasses, true, kFirst, kSecond>(op, context);
}

// The value and statement entries of a method call: counted when it passes a few
// arguments, the first of them read inline.
struct MethodEntries {
  LoweredOp::Eval eval;
  LoweredOp::Run run;
};
template <bool kPasses>
MethodEntries MethodEntry(const LoweredOp& op) {
  MethodEntries entries{CallObject<-1, kPasses>, RunCallObject<-1, kPasses>};
  // The second argument's face is left to its operation: methods take many fewer
  // entries this way.
  WithArgumentFaces<kFewStackArguments, false>(op, [&]<int32_t kCount, LoweredOp::Plain kFirst, LoweredOp::Plain>() {
    entries = {CallObject<kCount, kPasses, kFirst>, RunCallObject<kCount, kPasses, kFirst>};
  });
  return entries;
}

}  // namespace

// Turns a call entered directly into one that hands a throw back; false for any other
// operation.
bool faces::PassingCall(LoweredOp& op) {
  if (!op.IsSited()) return false;
  if (op.Site().callee && op.Count() >= 0 && op.Count() <= kMaxStackArguments && op.eval == ModuleEntry<false>(op)) {
    op.eval = ModuleEntry<true>(op);
    return true;
  }
  static constexpr LoweredOp::Eval kNamed[] = {CallNamedLibrary<0>, CallNamedLibrary<1>, CallNamedLibrary<2>,
                                               CallNamedLibrary<3>, CallNamedLibrary<4>};
  static constexpr LoweredOp::Eval kNamedPassing[] = {CallNamedLibrary<0, true>, CallNamedLibrary<1, true>,
                                                      CallNamedLibrary<2, true>, CallNamedLibrary<3, true>,
                                                      CallNamedLibrary<4, true>};
  static constexpr LoweredOp::Run kRunNamedPassing[] = {RunNamedLibrary<0, true>, RunNamedLibrary<1, true>,
                                                        RunNamedLibrary<2, true>, RunNamedLibrary<3, true>,
                                                        RunNamedLibrary<4, true>};
  for (size_t i = 0; i < std::size(kNamed); ++i) {
    if (op.eval != kNamed[i]) continue;
    op.eval = kNamedPassing[i];
    op.run = kRunNamedPassing[i];
    return true;
  }
  if (op.Site().callee && EntersWithDefaults(*op.Site().callee, op) && op.eval == DefaultsEntry<false>(op)) {
    op.eval = DefaultsEntry<true>(op);
    return true;
  }
  if (op.Site().site && op.eval == MethodEntry<false>(op).eval) {
    const MethodEntries passing = MethodEntry<true>(op);
    op.eval = passing.eval;
    op.run = passing.run;
    return true;
  }
  return false;
}

void ModuleCall(LoweredOp& op) {
  op.eval = CallModule;
  if (EntersWithDefaults(*op.Site().callee, op)) op.eval = DefaultsEntry<false>(op);
  if (!EntersWith(*op.Site().callee, op)) return;
  op.eval = ModuleEntry<false>(op);
}

void NativeCall(LoweredOp& op) { op.eval = std::strcmp(op.Site().text, "echo") == 0 ? CallEcho : CallNative; }
void NewInstance(LoweredOp& op, const ObjectPlan* plan) {
  op.eval = NewObject;
  // A class planned afresh later is checked again by each new.
  if (!plan || plan->entered < 0 || op.Count() < 1 || op.Count() > kFewStackArguments + 1) return;
  WithCode(op.Count() - 1, std::make_integer_sequence<int32_t, kFewStackArguments + 1>(),
           [&]<int32_t kCount>() { op.eval = NewEntered<kCount>; });
}

void ObjectCall(LoweredOp& op) {
  const bool few = op.Count() >= 0 && op.Count() <= kFewStackArguments;
  const MethodEntries entries = MethodEntry<false>(op);
  op.eval = entries.eval;
  op.run = entries.run;
  const bool plain = std::all_of(op.List(), op.List() + op.Count(), [](const LoweredOp* argument) {
    return argument->plain || argument->string;
  });
  if (few && plain) op.code = kPlainArguments;
  if (few && plain && !op.self && op.a && op.a->eval == VariableValue) {
    static constexpr LoweredOp::Test kTruth[] = {LibraryCallTruth<0>, LibraryCallTruth<1>, LibraryCallTruth<2>,
                                                 LibraryCallTruth<3>, LibraryCallTruth<4>};
    op.test = kTruth[op.Count()];
  }
  op.adds = AddsToList(op);
  // A bare name that the function does not declare may name a library object.
  if (!few || op.self || !IsVariable(op.a) || op.a->slot.depth != VariablePlace::kByName) return;
  static constexpr LoweredOp::Eval kNamed[] = {CallNamedLibrary<0>, CallNamedLibrary<1>, CallNamedLibrary<2>,
                                               CallNamedLibrary<3>, CallNamedLibrary<4>};
  static constexpr LoweredOp::Run kRunNamed[] = {RunNamedLibrary<0>, RunNamedLibrary<1>, RunNamedLibrary<2>,
                                                 RunNamedLibrary<3>, RunNamedLibrary<4>};
  op.eval = kNamed[op.Count()];
  op.run = kRunNamed[op.Count()];
}

}  // namespace lowered
