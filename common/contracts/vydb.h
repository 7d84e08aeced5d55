// VyDB's root as other libraries call it, by position: each creating operation
// hands out a new class object with count 0, or null.
#pragma once

#include "common/script_object.h"
#include "common/visibility.h"

class VY_SHARED vydb {
 public:
  virtual IScriptObject* CreateConnection() = 0;
  virtual IScriptObject* CreateStatement() = 0;

 protected:
  virtual ~vydb() = default;
};

using GetVydbFunction = vydb* (*)();
