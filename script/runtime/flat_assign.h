// "x = value" decoded once by the link pass when x is a variable of the running
// function's own frames and value a constant without a reference or int arithmetic on
// such variables and int constants: operations chosen then (a function and its
// operands) read the variables by their places and work out the value as the operators
// module does. An operand that holds no int, a variable not at its place or a division
// the general rules decide gives false before anything is stored; reads have no effect,
// so the statement then runs as before, from its start. Never saved.
#pragma once

#include <cstdint>
#include <forward_list>
#include <memory>

#include "common/script_object.h"
#include "script/runtime/meta_object.h"

class CMetaExprAssignLocal;
class CScriptContext;

struct AssignOperation;
using AssignEval = bool (*)(const AssignOperation& value, const CScriptContext& context, int32_t& out);

// One operation: a and b are variables' places, constant an int, as eval reads them.
struct AssignOperation {
  AssignEval eval = nullptr;
  LinkedSlot a;
  LinkedSlot b;
  int32_t constant = 0;
  const AssignOperation* left = nullptr;
  const AssignOperation* right = nullptr;
  bool Run(const CScriptContext& context, int32_t& out) const { return eval(*this, context, out); }
};

class FlatAssign {
 public:
  // Null unless the assignment is of that form. Runs after its value is linked.
  static std::unique_ptr<FlatAssign> Of(const CMetaExprAssignLocal& assign);

  // The store done; false when nothing ran and the assignment is the tree's to run.
  bool Run(CScriptContext& context) const { return run_(*this, context); }

 private:
  class Builder;
  using Runner = bool (*)(const FlatAssign& assign, CScriptContext& context);
  static bool StoreConstant(const FlatAssign& assign, CScriptContext& context);
  static bool StoreInt(const FlatAssign& assign, CScriptContext& context);
  template <int32_t kCode>
  static bool UpdateByConstant(const FlatAssign& assign, CScriptContext& context);
  template <int32_t kCode>
  static bool UpdateBy(const FlatAssign& assign, CScriptContext& context);

  Runner run_ = nullptr;
  LinkedSlot target_;
  _vm_data constant_ = MakeVm(VT_NONE);  // StoreConstant's record
  const AssignOperation* value_ = nullptr;      // the value, or the right operand of an update
  std::forward_list<AssignOperation> operations_;  // stable addresses for the operations' links
};
