// Calls: methods of objects, functions of the module and native functions.
#pragma once

#include <memory>
#include <unordered_map>

#include "script/runtime/inline_list.h"
#include "script/runtime/method_table.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/variable_stack.h"

class CMetaClass;
class CMetaExprLocalVar;
class CMetaFunction;
class CMetaModule;
class IStringBuffer;
class _UserObject;

// The evaluated arguments of one call: 16 records inside, one reference per
// object or string, released when the call is over (the last one first, as an
// array of values dies). The records are plain, and the array notes which inline
// ones hold a reference of their own, so a call whose arguments hold none releases
// nothing.
class ArgumentArray {
 public:
  static constexpr int32_t kInlineSlots = 16;

  ArgumentArray() = default;
  ArgumentArray(const ArgumentArray&) = delete;
  ArgumentArray& operator=(const ArgumentArray&) = delete;
  ~ArgumentArray() {
    if (held_) [[unlikely]] Release();
  }

  void Append(const _vm_data& value) {
    HoldValue(value);
    Place(value);
  }
  // Takes over the value's reference.
  void Adopt(NodeValue value) { Place(value.Detach()); }
  // A value whose owner outlives the call (a text constant of the running module) is
  // passed without a reference of its own, as its owner's.
  void Borrow(const _vm_data& value) {
    if (count_ >= kInlineSlots) [[unlikely]] return Append(value);
    data_[count_++] = value;
  }
  int32_t GetCount() const { return count_; }
  // Null when there are no arguments, as callees expect.
  _vm_data* GetData() { return count_ ? data_ : nullptr; }

 private:
  // Stores a record whose reference the array owns.
  void Place(const _vm_data& owned) {
    if (count_ >= kInlineSlots) [[unlikely]] return PlaceGrown(owned);
    if (HoldsReference(owned)) held_ |= 1u << count_;
    data_[count_++] = owned;
  }
  // Past the inline slots: grows as the node lists do; throws "内存溢出" when memory
  // runs out.
  void PlaceGrown(const _vm_data& owned);
  // Gives back the references, the last argument first, and the grown room.
  void Release();

  _vm_data* data_ = inline_;
  int32_t count_ = 0;
  int32_t capacity_;  // set once grown
  // One bit per inline slot that holds a reference of its own, and kGrown once the
  // records live in grown room (where each holds its own): zero means nothing to release.
  static constexpr uint32_t kGrown = 1u << 31;
  static_assert(kInlineSlots < 31);
  uint32_t held_ = 0;
  _vm_data inline_[kInlineSlots];  // only the first count_ are ever read
};

// The argument list that every call node keeps; absent entries give null.
class CMetaExprWithArguments : public CMetaExpr {
 public:
  int32_t GetName() const { return name_; }
  void SetName(int32_t name) { name_ = name; }
  void LinkName(const LinkedName& linked) { linkedName_ = linked; }
  const OwnedNodeList<CMetaExpr>& GetArguments() const { return arguments_; }
  void AddArgument(std::unique_ptr<CMetaExpr> argument) { arguments_.Append(argument.release()); }

 protected:
  // In call order.
  void EvaluateArguments(CScriptContext& context, ArgumentArray& values) const;
  // The name, then the arguments; a mistyped argument stays as an absent one.
  void ReadNameAndArguments(mo_stream& stream);
  void WriteNameAndArguments(mo_stream& stream) const;

 protected:
  LinkedName linkedName_;

 private:
  int32_t name_ = -1;
  OwnedNodeList<CMetaExpr> arguments_;
};

// A method of the target object; the name is the method's.
class CMetaExprObjectCall final : public CMetaExprWithArguments {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_OBJECT_CALL; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  NodeValue Execute(CScriptContext& context) const override;

  const CMetaExpr* GetTarget() const { return target_.get(); }
  void SetTarget(std::unique_ptr<CMetaExpr> target) { target_ = std::move(target); }
  // The link pass notes a target variable that nothing stores into by name, and that
  // the call's own arguments do not store into: the object it holds outlives the call,
  // so a linked run calls it without a reference of its own.
  void LinkReceiver(bool borrowed);
  // The link pass notes a call whose arguments are at most kPlainArguments constants
  // without a reference (not null, this or super) and variable reads: reading them runs
  // nothing, so their records are passed as they are, the variables' own references
  // keeping them alive until the new frame holds its own.
  static constexpr int32_t kPlainArguments = 4;
  void LinkArguments();
  // Notes the name as the link pass found it, and whether the call has the shape
  // `variable.Add(...)` with only constants and variable reads as arguments.
  void LinkName(const LinkedName& linked);
  // The link pass marks a call that stands as a statement of its own, whose value
  // every block drops: an Add appended directly gives null, not the buffer counted.
  void LinkAsStatement() { statement_ = true; }

  // The most arguments an Add appended straight from where they are held takes.
  static constexpr int32_t kDirectAppends = 8;

  // Execute for a call that stands as a statement: its value is dropped. A borrowed
  // receiver at its own variable's place with plain arguments is called through the
  // operands the link pass decoded.
  void RunAsStatement(CScriptContext& context) const;
  // True when the link pass decoded the call for RunAsStatement.
  bool IsDecoded() const { return decoded_; }
  // For each method name number of a module, how many of its classes have a method of
  // that name in their linked tables, and the last such class seen with its entry.
  struct MethodOwner {
    int32_t classes = 0;
    const CMetaClass* metaClass = nullptr;
    const MethodTable::Entry* entry = nullptr;
  };
  using MethodOwners = std::unordered_map<int32_t, MethodOwner>;
  // The link pass guesses, for a decoded call, the class of the module whose instances
  // it is made on: the only one with a method of its name. A call on an instance of that
  // class takes the method found then instead of asking the class's table.
  void GuessClass(const MethodOwners& owners);

 private:
  // Evaluates the arguments and calls the method on target; instance is target as a
  // script-class instance or view, or null.
  [[gnu::noinline]] NodeValue CallOn(IScriptObject* target, _UserObject* instance, CScriptContext& context) const;
  // The method found in the class's linked table, called with the arguments; the
  // levels are searched when the table cannot tell.
  [[gnu::noinline]] NodeValue CallLinked(_UserObject* instance, CScriptContext& context) const;
  // The direct append for a borrowed receiver that is no script instance.
  [[gnu::noinline]] NodeValue AppendOrCall(IScriptObject* target, CScriptContext& context) const;
  // Every call but one on a borrowed receiver of a linked run: on `this`, a StringBuffer
  // appended directly, or the general way.
  [[gnu::noinline]] NodeValue ExecuteOther(CScriptContext& context) const;
  // The call as the plain tree makes it: the target evaluated with its own reference.
  [[gnu::noinline]] NodeValue General(CScriptContext& context) const;
  // On the linked form, a StringBuffer's Add of plain values (no object whose
  // text form could run code) appended from their variables and constants without
  // a count; false, with nothing done, for anything else.
  bool AppendDirectly(IStringBuffer& buffer, CScriptContext& context, NodeValue& result) const;

  // A short text constant of the linked module, copied by its known length; null
  // text for an argument read when the call runs.
  struct DirectText {
    const char* text = nullptr;
    uint32_t length = 0;
  };

  // The records of simple arguments; false when a variable is in no frame (its
  // predefined object is read the general way) or holds an object.
  bool ReadPlainArguments(CScriptContext& context, _vm_data* plain) const;

  // The arguments' records for a decoded call, as ReadPlainArguments reads them.
  bool ReadDecodedArguments(CScriptContext& context, _vm_data* plain) const;

  std::unique_ptr<CMetaExpr> target_;
  std::unique_ptr<DirectText[]> directTexts_;
  // A decoded call's arguments: each a variable, or null and a constant's record.
  const CMetaExprLocalVar* argumentVariables_[kPlainArguments];
  _vm_data argumentConstants_[kPlainArguments];
  LinkedSlot receiverSlot_;  // the receiver's place, when decoded_
  bool decoded_ = false;     // borrowed receiver with a place, simple arguments
  bool constantsOnly_ = false;  // decoded, and every argument a constant
  const CMetaClass* guessClass_ = nullptr;
  int32_t guessLevels_ = 0;
  const MethodTable::Entry* guessEntry_ = nullptr;  // one per argument, with appendsDirectly_
  bool borrowsReceiver_ = false;
  bool simpleArguments_ = false;
  bool appendsDirectly_ = false;  // set by the link pass: the shape AppendDirectly takes
  bool statement_ = false;         // set by the link pass: the value is dropped
};

// A function of the running module; the name is the function's.
class CMetaExprModuleCall final : public CMetaExprWithArguments {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_MODULE_CALL; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // A function the module lacks is an error, as for "__modulecall".
  NodeValue Execute(CScriptContext& context) const override;
  // The function the call names in its module, found once by the link pass.
  // A call that passes at least the function's linked parameters, and no more than
  // FixedArguments holds, pushes them without a search.
  void LinkTo(const CMetaModule* module, const CMetaFunction* function);
  // The function a linked run of module calls through InvokeLinked, or null.
  const CMetaFunction* FixedFunction(const CMetaModule* module) const {
    return fixed_ && linkedModule_ == module ? linkedFunction_ : nullptr;
  }

 private:
  // Every call that the link pass could not make fixed.
  NodeValue CallByArray(CScriptContext& context) const;
  // The function by name in the running module; throws when it lacks one.
  const CMetaFunction* Lookup(CScriptContext& context) const;

  const CMetaModule* linkedModule_ = nullptr;
  const CMetaFunction* linkedFunction_ = nullptr;
  bool fixed_ = false;
};

// A registered native function; the name is the native's.
class CMetaExprCall final : public CMetaExprWithArguments {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_CALL; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // An unregistered name gives null without evaluating the arguments.
  NodeValue Execute(CScriptContext& context) const override;
};

// The running module's function of that name; throws "call to undefine module
// function:" + name when the module lacks it.
const CMetaFunction* FindModuleFunction(CScriptContext& context, const char* name);
