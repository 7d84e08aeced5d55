/*
 * Owns one loaded library handle, and frees any handle it already holds before a move, before a
 * new load and on destruction.
 */
#include "common/xmodule.h"

#include "platform/library.h"

XModule& XModule::operator=(XModule&& other) noexcept {
  if (this != &other) {
    FreeModule(*this);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

XModule::~XModule() { FreeModule(*this); }

bool XModule::Load(const char* windowsName, const void* anchor) {
  FreeModule(*this);
  handle_ = platform::LoadLibraryByName(windowsName, anchor);
  return handle_ != nullptr;
}

void* XModule::Export(const char* name) const { return platform::GetExport(handle_, name); }

void FreeModule(XModule& module) {
  void* handle = module.handle_;
  if (handle == nullptr) return;
  // The handle is forgotten before unloading, so a second call on the same module does nothing.
  module.handle_ = nullptr;
  platform::FreeLibrary(handle);
}
