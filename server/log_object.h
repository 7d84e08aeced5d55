// The script global "log": a page's lines into the server's daily log, each marked
// "!!!AppLog!!! " so they stand apart from the server's own.
#pragma once

#include "common/script_object_impl.h"

class Script_Log : public IScriptObjectImpl {
 public:
  const char* GetTypeName() override { return "Log"; }
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;

 private:
  struct Members;
};
