// The roots of the class libraries as the engine calls them, by position: each
// creating operation hands out a new script object with count 0, or null.
#pragma once

#include "common/script_object.h"
#include "common/visibility.h"
#include "libs/base/vybase.h"

// VyDB's root; the library's own header names the objects IConnection and IStatement.
class VY_SHARED vydb {
 public:
  virtual IScriptObject* CreateConnection() = 0;
  virtual IScriptObject* CreateStatement() = 0;

 protected:
  virtual ~vydb() = default;
};

// The encryption library's root. That library is not built, so its root is
// always absent; the engine still registers its classes should one appear.
class VY_SHARED vyencrypt {
 public:
  virtual IScriptObject* CreateMd5() = 0;
  virtual IScriptObject* CreateBase64() = 0;
  virtual IScriptObject* CreateAes() = 0;

 protected:
  virtual ~vyencrypt() = default;
};

// The roots the engine found when it loaded; any may be absent.
struct LibraryRoots {
  vybase* base = nullptr;
  vydb* db = nullptr;
  vyencrypt* encrypt = nullptr;
};
