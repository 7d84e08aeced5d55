// A call's body as the link pass pre-decodes it: each statement and expression
// becomes an operation chosen once (a function pointer and its operands), so a
// linked run does not ask each node for its kind, reach and linked shape again.
// Shapes it does not cover run as the linked statement runner and Evaluate run them.
// Owned by its function, never saved, only read while running.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "common/vm_data.h"
#include "script/runtime/linked_run.h"
#include "script/runtime/operators.h"
#include "script/runtime/script_context.h"
#include "script/runtime/meta_object.h"
#include "script/runtime/node_value.h"

class CMetaFrame;
class CMetaFunction;
class CMetaModule;
class CScriptContext;

struct FlatExpr {
  using Value = NodeValue (*)(const FlatExpr&, CScriptContext&);
  using Test = bool (*)(const FlatExpr&, CScriptContext&);
  using Plain = bool (*)(const FlatExpr&, CScriptContext&, _vm_data&);
  Value value = nullptr;
  // A record without a reference, worked out without any effect; false (nothing done)
  // when the value is of another kind. Null for operations that may have effects.
  Plain plain = nullptr;
  Test test = nullptr;  // the truth of value, for conditions
  const CMetaExpr* node = nullptr;  // what runs when a shape does not hold; may be null
  LinkedSlot slot;                  // a variable the function declared itself
  _vm_data constant = MakeVm(VT_NONE);
  int32_t code = 0;  // the operator
  bool text = false;
  bool ownWithInt = false;  // an own variable and an int constant (slot, constant, code)  // a text constant of the module, which a call passes without a count
  const FlatExpr* left = nullptr;
  const FlatExpr* right = nullptr;
  const CMetaFunction* callee = nullptr;
  std::vector<const FlatExpr*> arguments;  // of a call
};

struct FlatStatement;
using FlatList = std::vector<FlatStatement>;

struct FlatStatement {
  using Run = LinkedExit (*)(const FlatStatement&, CScriptContext&, NodeValue&);
  Run run = nullptr;
  const CMetaObject* node = nullptr;
  const FlatExpr* expression = nullptr;  // a return's value, an if's condition
  const FlatList* then = nullptr;        // null: the branch has no block
  const FlatList* otherwise = nullptr;
  // The branch's one statement when it is a return, else null.
  const FlatStatement* thenReturn = nullptr;
  const FlatStatement* otherwiseReturn = nullptr;
  // The branch returns the own variable its condition tests ("if (n < 2) return n; end").
  bool returnsTested = false;
  // The branch declares, so it runs in a frame of its own.
  bool thenFramed = false;
  bool otherwiseFramed = false;
  // A "var": where the link pass placed the variable in its block's frame, and whether
  // no earlier "var" of the block declared its name. expression is the initialiser, or null.
  LinkedSlot declared;
  bool firstOfName = false;
};

class FlatBody {
 public:
  // The body of a call, for a run of module: one that declares nothing runs in the
  // call's frame, one that declares in a frame of its own above it, as RunBlock runs it.
  FlatBody(const CMetaFrame& body, const CMetaModule& module);
  FlatBody(const FlatBody&) = delete;
  FlatBody& operator=(const FlatBody&) = delete;

  // As RunLinkedBody: a return's value goes to result.
  // A body of two statements ("if (...) return ...; end return ...;") runs without the loop.
  [[gnu::always_inline]] LinkedExit Run(CScriptContext& context, NodeValue& result) const {
    const FlatStatement* statement = first_;
    if (count_ == 2) [[likely]] {
      const LinkedExit exit = statement->run(*statement, context, result);
      if (exit != LinkedExit::kNext) return exit;
      return statement[1].run(statement[1], context, result);
    }
    if (count_ == kFramed) return RunFramed(context, result);
    for (const FlatStatement* end = statement + count_; statement != end; ++statement) {
      const LinkedExit exit = statement->run(*statement, context, result);
      if (exit != LinkedExit::kNext) return exit;
    }
    return LinkedExit::kNext;
  }

  // When the body opens with "if (p <op> c) return p; end" on the variable at the first
  // place of its frame, whose name is name: the ints for which it returns p at once,
  // low to high, and whether for the other ints the if does nothing (it has no else).
  // False when it does not, or when no int would.
  bool LeadingGuard(int32_t name, int64_t& low, int64_t& high, bool& passes) const;
  // Run for a body whose leading guard does nothing: from the statement after it.
  LinkedExit RunPastGuard(CScriptContext& context, NodeValue& result) const {
    const FlatStatement* statement = first_ + 1;
    if (count_ == 2) [[likely]] return statement->run(*statement, context, result);
    for (const FlatStatement* end = first_ + count_; statement != end; ++statement) {
      const LinkedExit exit = statement->run(*statement, context, result);
      if (exit != LinkedExit::kNext) return exit;
    }
    return LinkedExit::kNext;
  }

 private:
  LinkedExit RunFramed(CScriptContext& context, NodeValue& result) const;
  const FlatList* List(const CMetaFrame& block);
  // A block that declares: its "var" statements make their variables in its own frame.
  const FlatList* FramedList(const CMetaFrame& block);
  FlatStatement Declaration(const CMetaObject* node, std::vector<int32_t>& scope);
  FlatStatement Statement(const CMetaObject* node);
  const FlatExpr* Expression(const CMetaExpr* node);

  const CMetaModule& module_;
  std::deque<FlatExpr> expressions_;  // a deque keeps the addresses the operations hold
  std::deque<FlatList> lists_;
  const FlatList* body_ = nullptr;
  const FlatStatement* first_ = nullptr;  // body_'s statements, read without the vector
  // kFramed for a body that declares, which runs as RunFramed.
  static constexpr int32_t kFramed = -1;
  int32_t count_ = 0;
};

// An own variable under an int constant ("n - 1") as a plain record, for kCode, or for
// the expression's own operator with kAnyCode; false, with nothing done, when the
// variable is not at its place or holds no int, or the operator leaves it to the
// general rules.
constexpr int32_t kAnyCode = -1;
template <int32_t kCode>
[[gnu::always_inline]] inline bool PlainOwnWithInt(const FlatExpr& e, CScriptContext& context, _vm_data& out) {
  const int32_t slot = context.SlotAtLinkedPlace(e.slot);
  if (slot < 0) [[unlikely]] return false;
  const _vm_data& left = context.Variables().ValueAt(slot);
  return left.type == VT_INT && ComputeInt(left.i, e.constant.i, kCode == kAnyCode ? e.code : kCode, out);
}
