// A file handle opened by the system's ANSI path; -1 while closed.
#pragma once

#include <cstdint>

class XFile {
 public:
  // Access, share mode and creation disposition, with the values the system's file creation
  // takes. The modes in use:
  //   reading:   Open(name, kGenericRead, kShareReadWrite, kOpenExisting)
  //   writing:   Open(name, kGenericRead | kGenericWrite, kShareReadWrite, kCreateAlways)
  //   appending: Open(name, kGenericRead | kGenericWrite, kShareReadWrite, kOpenAlways)
  static constexpr uint32_t kGenericRead = 0x80000000u;
  static constexpr uint32_t kGenericWrite = 0x40000000u;
  static constexpr uint32_t kShareRead = 0x1;
  static constexpr uint32_t kShareWrite = 0x2;
  static constexpr uint32_t kShareReadWrite = kShareRead | kShareWrite;
  static constexpr uint32_t kCreateAlways = 2;  // created, or truncated when it exists
  static constexpr uint32_t kOpenExisting = 3;  // the file must exist
  static constexpr uint32_t kOpenAlways = 4;    // opened, or created when missing

  XFile() = default;
  virtual ~XFile() { Close(); }
  XFile(const XFile&) = delete;
  XFile& operator=(const XFile&) = delete;

  // Closes a file still open first. A directory, or a disposition other than the three
  // above, fails. Every open file is shared: Linux has no share modes.
  bool Open(const char* name, uint32_t access, uint32_t share, uint32_t disposition);
  // Takes over a descriptor opened elsewhere (-1: none), closing a file still open first.
  void Adopt(int descriptor);
  // The counts moved; 0 on failure or when no file is open.
  uint32_t Read(void* buffer, uint32_t n);
  uint32_t Write(const void* buffer, uint32_t n);
  // The new position; 0 when no file is open.
  uint32_t SeekToBegin();
  uint32_t SeekToEnd();
  // The size (its low 32 bits); the position stays.
  uint32_t GetSize();
  void Close();
  bool IsOpen() const { return handle_ != -1; }

 private:
  int handle_ = -1;
};
