// A loop that works only on ints in the running function's own variables: its
// condition, its body's assignments, "if"s and loops, and a for loop's step, decoded
// once by the link pass into operations chosen then (a function and its operands) and
// run without the tree. Such a loop calls nothing and no operation can fail (a division
// needs a constant divisor other than 0 and -1), so while it runs no other code can
// move, rename or retype its variables: their slots are found once as the loop starts.
// Never saved.
#pragma once

#include <cstdint>
#include <forward_list>
#include <memory>
#include <vector>

#include "common/script_object.h"
#include "script/runtime/meta_object.h"

class CMetaFor;
class CMetaWhile;
class CScriptContext;

struct LoopOperation;
// Variables as the loop bound them: each points at its slot's record, which holds an int.
using LoopVariables = _vm_data* const*;
using LoopEval = int32_t (*)(const LoopOperation& expr, LoopVariables variables);

// One operation: a, b are a variable's number or a constant, as eval reads them.
struct LoopOperation {
  LoopEval eval = nullptr;
  int32_t a = 0;
  int32_t b = 0;
  const LoopOperation* left = nullptr;
  const LoopOperation* right = nullptr;
  int32_t Run(LoopVariables variables) const { return eval(*this, variables); }
};

struct LoopStatement;
using LoopRun = void (*)(const LoopStatement& store, LoopVariables variables);
using LoopBlock = std::vector<LoopStatement>;

// "x = value" of an int into the variable numbered target; "x = x op b" (b a constant
// or a variable's number) and "x = x op value" have operations of their own. An "if"
// is one too: value its condition, then and otherwise its blocks; and so is a loop in
// the body: value its condition, then its body, otherwise its step.
struct LoopStatement {
  LoopRun run = nullptr;
  int32_t target = 0;
  int32_t b = 0;
  const LoopOperation* value = nullptr;
  const LoopBlock* then = nullptr;
  const LoopBlock* otherwise = nullptr;
  void Run(LoopVariables variables) const { run(*this, variables); }
};

class FlatLoop {
 public:
  // Bound variables live in an array of this size on the runner's stack.
  static constexpr int32_t kMaxVariables = 16;

  // Null unless the loop's condition, body and step are all of that form. Runs after
  // the loop's parts and body are linked.
  static std::unique_ptr<FlatLoop> Of(const CMetaFor& loop);
  // The same for while and do ... when.
  static std::unique_ptr<FlatLoop> Of(const CMetaWhile& loop);

  // Points variables at the slots of the running frames; false when one is not at
  // the place the link pass found or holds no int, and the loop then runs as it is.
  bool Bind(CScriptContext& context, _vm_data** variables) const;

  // Runs the loop from its condition on, with Bind's variables.
  void Run(LoopVariables variables) const { runner_(*this, variables); }

 private:
  class Builder;

  std::vector<LinkedSlot> variables_;
  std::vector<bool> read_;  // by variable: read somewhere, so it must hold an int
  std::forward_list<LoopOperation> operations_;  // stable addresses for the operations' links
  // The whole loop, chosen by its condition's shape.
  using Runner = void (*)(const FlatLoop& loop, LoopVariables variables);
  template <int32_t kCode, bool kConstant, bool kCounted>
  static void RunCompared(const FlatLoop& loop, LoopVariables variables);
  static void RunAny(const FlatLoop& loop, LoopVariables variables);
  static void RunPostTest(const FlatLoop& loop, LoopVariables variables);
  void Pass(LoopVariables variables) const {
    for (const LoopStatement& store : body_) store.Run(variables);
    if (hasStep_) step_.Run(variables);
  }

  Runner runner_ = RunAny;
  const LoopOperation* condition_ = nullptr;
  LoopBlock body_;
  std::forward_list<LoopBlock> blocks_;  // the branches of the body's "if"s
  bool hasStep_ = false;
  LoopStatement step_;
  uint32_t countStep_ = 0;  // what a counted loop's step adds to its counter
};
