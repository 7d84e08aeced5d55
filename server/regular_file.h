// Opening a file that must be a regular file. A name in a folder that others can write may
// have been replaced by a FIFO or a device, whose open() or read() can wait for good: here
// nothing waits, and whatever is not a regular file is refused before it is read.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

enum class LastLink {
  kFollow,  // a symbolic link at the last name is followed, as open() does
  kRefuse,  // a symbolic link at the last name is refused, whatever it points to
};

// A descriptor of the regular file at the path (the file system's form, UTF-8) opened with
// the access flags of open() (O_RDONLY, O_RDWR); info, when given, receives its status.
// -1 at once for a FIFO, a device, a socket, a folder, a missing file or a refused link.
int OpenRegularFile(const std::string& path, int access, LastLink links, struct stat* info = nullptr);
// The whole of the regular file at the system's (ANSI) path; false for anything else or
// when it cannot be read. info, when given, receives the status of the file read, taken
// before its bytes. Fails with the page's "out of memory" when a page's bound is asked on
// this thread and cannot hold the file.
bool ReadRegularFile(const char* ansiPath, LastLink links, std::string* bytes, struct stat* info = nullptr);
// The same from a descriptor OpenRegularFile gave, up to the size its status had; the
// descriptor stays open.
bool ReadOpenRegularFile(int fd, const struct stat& info, std::string* bytes);
// True when nothing is at the path (the file system's form) or something that is no regular
// file, a link at the last name not followed: an open that failed there met someone else's
// entry, not a file that could not be opened.
bool NoRegularFileAt(const std::string& path);
// The last modification, in seconds since 1970, of the regular file at the path (the file
// system's form), a link at the last name not followed; false for anything else.
bool RegularFileModifiedTime(const std::string& path, int64_t* seconds);
