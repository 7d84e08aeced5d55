// The holder of a loaded library: loads it by its Windows name beside the caller,
// finds its root through the "get_<name>" export, and unloads it when let go.
#pragma once

class XModule {
 public:
  XModule() = default;
  XModule(const XModule&) = delete;
  XModule& operator=(const XModule&) = delete;
  XModule(XModule&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  XModule& operator=(XModule&& other) noexcept;
  ~XModule();

  // Loads "name.dll" (libname.so) from the folder of the module holding anchor, then
  // the default search path; a name that is no "*.dll" is used as a file name or
  // path. Unloads what was held first. False, silently, when it cannot be loaded.
  bool Load(const char* windowsName, const void* anchor);
  // The export's address, or null.
  void* Export(const char* name) const;
  // What the export without arguments returns, or null when either is missing.
  template <class Root>
  Root* GetRoot(const char* exportName) const {
    auto get = reinterpret_cast<Root* (*)()>(Export(exportName));
    return get != nullptr ? get() : nullptr;
  }
  // Both at once.
  template <class Root>
  Root* LoadRoot(const char* windowsName, const char* exportName, const void* anchor) {
    if (!Load(windowsName, anchor)) return nullptr;
    return GetRoot<Root>(exportName);
  }
  bool IsLoaded() const { return handle_ != nullptr; }

  friend void FreeModule(XModule& module);

 private:
  void* handle_ = nullptr;
};

// Unloads the library when one is held and forgets it. Never while a thread of that
// library may still run.
void FreeModule(XModule& module);
