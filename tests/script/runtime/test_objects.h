// Script objects for the runtime tests.
#pragma once

#include "common/script_object_impl.h"

// Counts its own destruction.
class Tracked : public IScriptObjectImpl {
 public:
  explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++*destroyed_; }

 private:
  int* destroyed_;
};
