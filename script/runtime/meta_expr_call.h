// Calls: methods of objects, functions of the module and native functions.
#pragma once

#include <memory>

#include "common/contracts/script_engine.h"
#include "script/runtime/inline_list.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/run_time_limit.h"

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
  const OwnedNodeList<CMetaExpr>& GetArguments() const { return arguments_; }
  void AddArgument(std::unique_ptr<CMetaExpr> argument) { arguments_.Append(argument.release()); }

 protected:
  // In call order.
  void EvaluateArguments(CScriptContext& context, ArgumentArray& values) const;
  // The name, then the arguments; a mistyped argument stays as an absent one.
  void ReadNameAndArguments(mo_stream& stream);
  void WriteNameAndArguments(mo_stream& stream) const;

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

 private:
  std::unique_ptr<CMetaExpr> target_;
};

// A function of the running module; the name is the function's.
class CMetaExprModuleCall final : public CMetaExprWithArguments {
 public:
  int32_t GetMetaType() const override { return MT_EXPR_MODULE_CALL; }
  void Unserialize(mo_stream& stream) override;
  void Serialize(mo_stream& stream) const override;
  // A function the module lacks is an error, as for "__modulecall".
  NodeValue Execute(CScriptContext& context) const override;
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

// The steps of a call once its target is evaluated, shared by the nodes and the
// executable form. A method call throws "call to null" for a target that is not a
// non-null object; instances of script classes find methods by name number.
void CheckCallTarget(const _vm_data& target);
NodeValue CallObjectMethod(CScriptContext& context, IScriptObject* target, _UserObject* instance, int32_t name,
                           const char* text, int32_t argc, _vm_data* argv);
// The registered native of that name, or null.
NativeFunction FindNativeFunction(const CScriptContext& context, const char* name);
// Before any native runs (a native function, a library object's method): a run past its time
// limit or its memory bound ends here, as at a call of its own functions, even when nothing
// else it does after a long native call would turn a loop or call a function of its own.
inline void EnterNative() { RunTimeLimit::Turn(); }
NodeValue CallNativeFunction(CScriptContext& context, NativeFunction function, ArgumentArray& arguments);
