// A loaded sibling library, unloaded when its owner lets it go.
#pragma once

class LibraryOwner {
 public:
  LibraryOwner() = default;
  LibraryOwner(const LibraryOwner&) = delete;
  LibraryOwner& operator=(const LibraryOwner&) = delete;
  ~LibraryOwner() { Reset(); }

  // Loads "name.dll" as a library beside the one holding anchor; false when it is missing.
  bool Load(const char* windowsName, const void* anchor);
  // The export's address, or null.
  void* Export(const char* name) const;
  // Unloads the library when one is held.
  void Reset();

 private:
  void* handle_ = nullptr;
};
