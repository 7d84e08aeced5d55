// The script global "session": the session of the page that the calling worker thread
// runs, found through its request context. The one object serves every thread and keeps
// no state of its own.
#pragma once

#include "common/contracts/vyscript.h"
#include "common/script_object_impl.h"

class Script_Session : public IScriptCollectionImpl {
 public:
  const char* GetTypeName() override { return "Session"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
  _vm_data* Call(_vm_data* out, const char* name, int32_t argc, _vm_data* argv) override;
  _vm_data* GetArrayProp(_vm_data* out, _vm_data key) override;
  void SetArrayProp(_vm_data key, _vm_data value) override;

 private:
  struct Members;
};
