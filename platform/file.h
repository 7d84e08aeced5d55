// File descriptors opened by the system's ANSI (CP936) paths. Directories are refused,
// as the system's file creation refuses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class FileCreation {
  kOpenExisting,   // the file must exist
  kCreateAlways,   // created, or truncated when it exists
  kOpenAlways,     // opened, or created when missing
};

// The on-disk form of an ANSI path: UTF-8, with "\\" as a folder separator like "/".
std::string FileSystemPath(const char* ansiPath);
// The same into a kept string, whose room is used again.
void AssignFileSystemPath(const char* ansiPath, std::string& path);

// A descriptor, or -1 when the file cannot be opened (or is a directory).
int OpenFile(const char* ansiPath, bool read, bool write, FileCreation creation);
// Both move the whole count unless the file ends (reading) or an error occurs: -1.
int64_t ReadFile(int fd, void* buffer, size_t size);
int64_t WriteFile(int fd, const void* buffer, size_t size);
// whence as lseek takes it; the new position, or -1.
int64_t SeekFile(int fd, int64_t offset, int whence);
// Without moving the position; -1 on failure.
int64_t GetFileSize(int fd);
void CloseFile(int fd);

// The whole file; false when it cannot be opened or read (a folder included).
bool ReadWholeFile(const char* ansiPath, std::string* bytes);

// Last modification in whole seconds since 1970; false when the file cannot be examined.
bool GetFileModifiedTime(const char* ansiPath, int64_t* seconds);
// The same time in nanoseconds since 1970, as finely as the file system keeps it, and the
// file's size in bytes when asked for.
bool GetFileModifiedTimeNs(const char* ansiPath, int64_t* nanoseconds, int64_t* size = nullptr);
bool GetOpenFileModifiedTime(int fd, int64_t* seconds);
// A file or folder at the path, whatever the access rights.
bool PathExists(const char* ansiPath);
// True when no file is left at the path, also when there was none; folders are not removed.
bool DeleteFile(const char* ansiPath);

}  // namespace platform
