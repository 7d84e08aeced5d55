// A loaded sibling library, unloaded when its owner lets it go.
#include "script/library_owner.h"

#include "platform/library.h"

bool LibraryOwner::Load(const char* windowsName, const void* anchor) {
  Reset();
  handle_ = platform::LoadLibraryByName(windowsName, anchor);
  return handle_ != nullptr;
}

void* LibraryOwner::Export(const char* name) const { return platform::GetExport(handle_, name); }

void LibraryOwner::Reset() {
  void* handle = handle_;
  handle_ = nullptr;
  platform::FreeLibrary(handle);
}
