#include "common/xmodule.h"

#include "platform/library.h"

void FreeModule(XModule& module) {
  if (module.handle == nullptr) return;
  platform::FreeLibrary(module.handle);
  module.handle = nullptr;
}
