/*
 * Wraps POSIX descriptors behind calls that take code page 936 paths. Each path goes through
 * FileSystemPath, which converts non-ASCII text to UTF-8 and turns every backslash into a slash,
 * before open, stat or unlink sees it. OpenFile is the only way to get a descriptor here, and it
 * refuses directories after opening. ReadFile and WriteFile loop until the whole count has moved,
 * retrying on EINTR. ReadWholeFile chains these calls and keeps the failing call's errno across
 * the close.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"

namespace platform {

std::string FileSystemPath(const char* ansiPath) {
  std::string path;
  AssignFileSystemPath(ansiPath, path);
  return path;
}

void AssignFileSystemPath(const char* ansiPath, std::string& path) {
  const char* text = ansiPath != nullptr ? ansiPath : "";
  bool ascii = true;
  for (const char* p = text; *p != 0 && ascii; ++p) ascii = static_cast<unsigned char>(*p) < 0x80;
  // Converted first: a GBK trail byte may equal "\\", a UTF-8 byte never does. ASCII reads
  // the same in both.
  if (ascii) {
    path.assign(text);
  } else {
    path = AnsiToUtf8(text);
  }
  // Each search restarts one byte past the last hit, so "a\\b\\c" becomes "a/b/c" after two
  // replacements.
  for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) path[at] = '/';
}

int OpenFile(const char* ansiPath, bool read, bool write, FileCreation creation) {
  // A null or empty path, or a request for neither reading nor writing, fails before any system
  // call with the same -1 as every other failure.
  if (ansiPath == nullptr || *ansiPath == '\0' || (!read && !write)) return -1;
  // O_CLOEXEC keeps the descriptor out of programs started by exec. kOpenExisting adds no creation
  // flag, so open fails with ENOENT when the file is missing.
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if (creation == FileCreation::kCreateAlways) flags |= O_CREAT | O_TRUNC;
  if (creation == FileCreation::kOpenAlways) flags |= O_CREAT;
  const std::string path = FileSystemPath(ansiPath);
  int fd;
  do {
    // Mode 0666 matters only when O_CREAT actually creates the file, and the process umask is
    // taken off it.
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  // Opening a directory read-only succeeds on POSIX, so this fstat check is what refuses it. The
  // descriptor is closed before -1 is returned.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

int64_t ReadFile(int fd, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // Zero bytes means end of file: the count so far is returned, which may be less than size.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t WriteFile(int fd, const void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, static_cast<const char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that moves zero bytes is also taken as failure, so the loop cannot spin without
    // progress.
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t SeekFile(int fd, int64_t offset, int whence) {
  return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), whence));
}

int64_t GetFileSize(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

void CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

bool ReadWholeFile(const char* ansiPath, std::string* bytes) {
  const int fd = OpenFile(ansiPath, true, false, FileCreation::kOpenExisting);
  if (fd < 0) return false;
  // The size is taken before reading. If the file shrinks meanwhile, the final resize trims the
  // string to what was actually read.
  const int64_t size = GetFileSize(fd);
  int64_t read = -1;
  if (size >= 0) {
    bytes->resize(static_cast<size_t>(size));
    read = ReadFile(fd, bytes->data(), bytes->size());
  }
  // close may change errno, so the error from fstat or read is saved and restored for the caller.
  const int error = errno;
  CloseFile(fd);
  errno = error;
  if (read < 0) return false;
  bytes->resize(static_cast<size_t>(read));
  return true;
}

bool GetFileModifiedTime(const char* ansiPath, int64_t* seconds) {
  struct stat info {};
  if (ansiPath == nullptr || stat(FileSystemPath(ansiPath).c_str(), &info) != 0) return false;
  *seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  return true;
}

bool GetFileModifiedTimeNs(const char* ansiPath, int64_t* nanoseconds, int64_t* size) {
  struct stat info {};
  if (ansiPath == nullptr || stat(FileSystemPath(ansiPath).c_str(), &info) != 0) return false;
  *nanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
  return true;
}

bool GetOpenFileModifiedTime(int fd, int64_t* seconds) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  *seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  return true;
}

bool PathExists(const char* ansiPath) {
  struct stat info {};
  return ansiPath != nullptr && *ansiPath != '\0' && stat(FileSystemPath(ansiPath).c_str(), &info) == 0;
}

bool DeleteFile(const char* ansiPath) {
  if (ansiPath == nullptr || *ansiPath == '\0') return false;
  // ENOENT counts as success, since no file is left either way. On a folder, unlink fails with
  // another errno, so the folder stays.
  return unlink(FileSystemPath(ansiPath).c_str()) == 0 || errno == ENOENT;
}

}  // namespace platform
