// The signal of a non-local exit inside a running script; thrown by value.
#pragma once

#include "common/vm_data.h"
#include "common/visibility.h"

enum ControlFlowKind : int32_t {
  CF_BREAK = 1,
  CF_CONTINUE = 2,
  CF_RETURN = 3,
  CF_THROW = 4,
  CF_HALT = 5,
};

class VY_SHARED CControlFlow {
 public:
  CControlFlow(int32_t k, const _vm_data& v) : kind(k), value(v) {}
  explicit CControlFlow(int32_t k) : kind(k), value(VmInt(0)) {}

  int32_t kind;
  VmDataImpl value;  // returned or thrown value; the int 0 for break, continue and halt
};
