// The encryption library's root. That library is not part of this system, so its
// root is always absent; the engine still registers its classes should one appear.
#pragma once

#include "common/script_object.h"
#include "common/visibility.h"

class VY_SHARED vyencrypt {
 public:
  virtual IScriptObject* CreateMd5() = 0;
  virtual IScriptObject* CreateBase64() = 0;
  virtual IScriptObject* CreateAes() = 0;

 protected:
  virtual ~vyencrypt() = default;
};

using GetVyencryptFunction = vyencrypt* (*)();
