// The script globals "webclient" and "website": the client of the current request and the
// application that serves it.
#pragma once

#include "common/script_object_impl.h"

class Script_WebClient : public IScriptObjectImpl {
 public:
  const char* GetTypeName() override { return "WebClient"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
};

class Script_WebSite : public IScriptObjectImpl {
 public:
  const char* GetTypeName() override { return "WebSite"; }
  _vm_data* GetProp(_vm_data* out, const char* name) override;
};
