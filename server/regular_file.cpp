#include "server/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/page_memory.h"
#include "platform/file.h"

int OpenRegularFile(const std::string& path, int access, LastLink links, struct stat* info) {
  if (path.empty()) return -1;
  // O_NONBLOCK lets a FIFO or a device open at once (it changes nothing for a regular
  // file); O_NOCTTY keeps a terminal from becoming the server's.
  int flags = access | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == LastLink::kRefuse) flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // What was opened decides: the name may have changed since anyone looked at it.
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return -1;
  }
  if (info != nullptr) *info = opened;
  return fd;
}

bool ReadRegularFile(const char* ansiPath, LastLink links, std::string* bytes, struct stat* info) {
  struct stat opened {};
  const int fd = OpenRegularFile(platform::FileSystemPath(ansiPath), O_RDONLY, links, &opened);
  if (fd < 0) return false;
  bool read;
  try {
    read = ReadOpenRegularFile(fd, opened, bytes);
  } catch (...) {
    platform::CloseFile(fd);
    throw;
  }
  platform::CloseFile(fd);
  if (read && info != nullptr) *info = opened;
  return read;
}

bool ReadOpenRegularFile(int fd, const struct stat& info, std::string* bytes) {
  // Read for a page (its session), the file's room is asked of the page's bound first.
  page_memory::CheckRoom(static_cast<size_t>(info.st_size) + 1);
  bytes->resize(static_cast<size_t>(info.st_size));
  const int64_t read = platform::ReadFile(fd, bytes->data(), bytes->size());
  if (read < 0) return false;
  bytes->resize(static_cast<size_t>(read));
  return true;
}

bool NoRegularFileAt(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT;
  return !S_ISREG(info.st_mode);
}

bool RegularFileModifiedTime(const std::string& path, int64_t* seconds) {
  struct stat info {};
  if (path.empty() || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  return true;
}
