// The executable form of a module: after compiling and after loading, each function,
// method and the page's main block are lowered once into a tree of operations, each a
// function pointer chosen for its node and its operands' kinds (a variable the function
// declared, an int constant) with the operands it needs already decoded. The node tree
// stays the saved form and the reference: a node no operation is made for runs as the
// tree runs it. Owned by the module, never saved, only read while pages run.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

#include "common/contracts/script_methods.h"
#include "common/vm_data.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/method_table.h"
#include "script/runtime/node_value.h"
#include "script/runtime/stable_arena.h"

class CMetaClass;
class CMetaFunction;
class CMetaModule;
class CScriptContext;
class IScriptString;
struct LoweredWideOp;
struct LoweredSiteOp;
struct LoweredMemberOp;

// A method call's entries of class tables that its arguments enter directly, one for each
// class it met. The entries are the module's and never change once it is linked, and
// each names the class it holds for, so any run on any thread may take one another kept.
struct MethodSite {
  KeptEntries<MethodTable::Entry> entries;
};

struct LoweredOp {
  using Eval = NodeValue (*)(const LoweredOp&, CScriptContext&);
  using Test = bool (*)(const LoweredOp&, CScriptContext&);
  using Run = void (*)(const LoweredOp&, CScriptContext&);
  // The value as a record without a reference, made without any effect; false, with
  // nothing done, when it is of another kind. Null for operations that may have effects.
  // It may still throw the error the general operation gives (an operator's), so a
  // caller writes its result nowhere that a throw would leave half made.
  using Plain = bool (*)(const LoweredOp&, CScriptContext&, _vm_data&);
  // The value when it is an int, made without any effect; kNotInt, with nothing done,
  // when it is of another kind or the int case of an operator does not apply. Null for
  // operations that may have effects or never give an int by this way.
  using Int = int64_t (*)(const LoweredOp&, CScriptContext&);
  static constexpr int64_t kNotInt = INT64_MIN;

  Eval eval = nullptr;  // the value
  Test test = nullptr;  // its truth, for conditions
  Run run = nullptr;    // as a statement: the value dropped
  Plain plain = nullptr;
  Int integer = nullptr;
  const CMetaObject* node = nullptr;
  // Operands in the node's own order (left, right; condition, then; ...); more, and
  // lists, on a LoweredWideOp.
  const LoweredOp* a = nullptr;
  const LoweredOp* b = nullptr;
  // A variable: its place when the running function declared it before this point
  // (depth >= 0, or VariablePlace::kEntered / kEnteredBelow where it was checked on
  // entering the code), and its name number always.
  VariablePlace slot;
  _vm_data constant = MakeVm(VT_NONE);
  IScriptString* string = nullptr;  // a text constant, owned by the module
  int32_t code = 0;    // operator, flow kind, cast type
  int32_t name = 0;    // a declared variable's or a member's name number
  bool framed = false;     // a block that runs in a frame of its own
  bool declares = false;   // a "var": the block goes on after it whatever is pending
  bool self = false;       // the target or object is `this`
  bool adds = false;       // a method call a row list takes as its own Add (IScriptObject::IsRowList)
  // What the operation was made as: each shape has the fields of those before it.
  enum class Shape : uint8_t { kPlain, kWide, kSite, kMember };
  Shape shape = Shape::kPlain;
  // The int face gave no int once here: the operation's users take its other faces from
  // then on, so code on other kinds pays for it once. Set by any run on any thread.
  mutable std::atomic<bool> notInt{false};

  bool IsWide() const { return shape >= Shape::kWide; }        // a LoweredWideOp
  bool IsSited() const { return shape >= Shape::kSite; }       // a LoweredSiteOp
  bool IsMembered() const { return shape == Shape::kMember; }  // a LoweredMemberOp

  // The operands after the second and the lists: only operations made wide have them.
  const LoweredOp* C() const;
  const LoweredOp* D() const;
  const LoweredOp* const* List() const;
  int32_t Count() const;
  LoweredWideOp& Wide();
  // The fields of names, calls and member sites: only operations made as such have them.
  const LoweredSiteOp& Site() const;
  LoweredSiteOp& Site();
  const LoweredMemberOp& Member() const;
};

// An operation with more than two operands or a list: a block, a branch, a loop, a
// select, a call, a chain of operators. Most operations are variables, constants and
// operators, and carry none of this.
struct LoweredWideOp : LoweredOp {
  const LoweredOp* c = nullptr;  // the else part, a loop's step, ...
  const LoweredOp* d = nullptr;  // a loop's body, a select's table
  // A block's statements, a call's arguments.
  const LoweredOp* const* list = nullptr;
  int32_t count = 0;
};

// An operation that calls, reaches a member or compares with a text constant.
struct LoweredSiteOp : LoweredWideOp {
  // A member's, method's or native's name; the text a comparison's constant holds.
  const char* text = "";
  const CMetaFunction* callee = nullptr;
  // A method call: the method of a library class it last found, shared by every run on
  // every thread; it names its class's table, so an object of another class finds its own.
  mutable std::atomic<const ScriptMethod*> method{nullptr};
  // A member of `this` in a method: the method's class, and its record's offset in the
  // block of an instance of exactly that class (CMetaClass::LinkedMember); new("C"): C.
  const CMetaClass* owner = nullptr;
  int32_t place = 0;
  MethodSite* site = nullptr;  // a method call's
};

// A member access.
struct LoweredMemberOp : LoweredSiteOp {
  // The entries of class member tables it found, shared by every run on every thread;
  // each names its class, so an instance of another class finds its own. Of `this`, for
  // instances of a class other than the method's own.
  mutable KeptEntries<MemberTable::Entry> member;
};

inline const LoweredOp* LoweredOp::C() const {
  assert(IsWide());
  return static_cast<const LoweredWideOp&>(*this).c;
}

inline const LoweredOp* LoweredOp::D() const {
  assert(IsWide());
  return static_cast<const LoweredWideOp&>(*this).d;
}

inline const LoweredOp* const* LoweredOp::List() const {
  assert(IsWide());
  return static_cast<const LoweredWideOp&>(*this).list;
}

inline int32_t LoweredOp::Count() const {
  assert(IsWide());
  return static_cast<const LoweredWideOp&>(*this).count;
}

inline LoweredWideOp& LoweredOp::Wide() {
  assert(IsWide());
  return static_cast<LoweredWideOp&>(*this);
}

inline const LoweredSiteOp& LoweredOp::Site() const {
  assert(IsSited());
  return static_cast<const LoweredSiteOp&>(*this);
}

inline LoweredSiteOp& LoweredOp::Site() {
  assert(IsSited());
  return static_cast<LoweredSiteOp&>(*this);
}

inline const LoweredMemberOp& LoweredOp::Member() const {
  assert(IsMembered());
  return static_cast<const LoweredMemberOp&>(*this);
}

// What a call needs to enter a lowered body.
struct LoweredFunction {
  // In tail form (lowered_ops.h): its eval gives the returned value.
  const LoweredOp* body = nullptr;
  // The parameters' name numbers when every one is present and no two share a name:
  // a call that passes them all pushes them as the frame's variables without a search.
  const int32_t* parameters = nullptr;
  int32_t count = 0;  // parameters' size
  bool pushes = false;
  // With pushes: each parameter's value when no argument is passed for it, when every
  // one is a constant of no reference (as the compiler requires), count of them; null
  // otherwise.
  const _vm_data* defaults = nullptr;
  const CMetaModule* module = nullptr;  // the body runs only in runs of its own module
  // Where the body's own variables begin among the call's slots, after the parameters,
  // when they share the call's frame (they go before the parameters do); else -1.
  int32_t locals = -1;
  // False when the body cannot hand its object on: it names `this` or `super` only to
  // reach a member, and calls no method of its own object.
  bool exposesThis = true;
};

class LoweredCode {
 public:
  // Lowers every function, method and the main block of module.
  explicit LoweredCode(const CMetaModule& module);
  LoweredCode(const LoweredCode&) = delete;
  LoweredCode& operator=(const LoweredCode&) = delete;
  ~LoweredCode();

  const CMetaModule& Module() const { return module_; }
  const LoweredOp* Main() const { return main_; }

 private:
  friend class Lowering;
  const CMetaModule& module_;
  // Operations, their lists, call sites and the functions' entries, kept where they
  // were made.
  StableArena arena_;
  const LoweredOp* main_ = nullptr;
};

// Runs a lowered block or statement; flows are raised in the context as the tree raises them.
inline void RunLowered(const LoweredOp& op, CScriptContext& context) { op.run(op, context); }
