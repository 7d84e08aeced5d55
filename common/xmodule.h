// The holder of a loaded library.
#pragma once

struct XModule {
  void* handle = nullptr;  // from platform::LoadLibraryByName; null when none
};

// Unloads the library when one is held and forgets it.
void FreeModule(XModule& module);
