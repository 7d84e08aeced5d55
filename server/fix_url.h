// The script function FixUrl: a path of the page's application as a URL relative to the page.
#pragma once

#include "common/contracts/script_engine.h"

_vm_data* FixUrl(_vm_data* result, IScriptEngine* context, int32_t argc, _vm_data* argv);
