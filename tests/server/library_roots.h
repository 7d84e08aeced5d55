// The build's class libraries and engine loaded into the in-process server tests, as the
// server's root loads them.
#pragma once

#include "common/contracts/vybase.h"
#include "common/contracts/vyscript.h"
#include "common/xmodule.h"

namespace server_test {

// Loaded once and kept: the roots are static objects of their libraries.
inline vybase* BaseRoot() {
  static XModule* const library = new XModule;
  static vybase* const root = library->LoadRoot<vybase>(VYBASE_LIBRARY_PATH, "get_vybase", nullptr);
  return root;
}

}  // namespace server_test
