#include "server/session_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/page_memory.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "server/regular_file.h"

// The server writes session files through a temporary file and a rename, so a session is
// always a regular file of the folder itself: a link is never one it made, and following it
// would let whoever can write the folder (several nodes may share it) have another file read
// or touched as a session.

namespace {

// The text goes to the file in pieces of about this size, never whole.
constexpr size_t kWrittenPiece = 64 * 1024;

}  // namespace

bool ReadSessionFile(const char* path, sobject<SConfig::SBody>* body) {
  std::string bytes;
  if (!ReadRegularFile(path, LastLink::kRefuse, &bytes)) return false;
  SConfig config;
  config.ParseBytes(bytes);
  *body = config.GetRoot();
  return true;
}

const char* SessionErrorText(int error) {
  return error == kPastPageBound ? "page memory limit exceeded" : std::strerror(error);
}

int WriteSessionFile(const char* path, const SConfig::SBody* body) {
  // A page past its bound keeps its session as it was before the page.
  if (page_memory::Passed() || !page_memory::HasRoom(2 * kWrittenPiece)) return kPastPageBound;
  const auto write = [body](int fd) {
    bool written = true;
    // The rename replaces whatever has the name, a FIFO or a link included, and opens none.
    if (body != nullptr) {
      body->WriteText(kWrittenPiece, [&](std::string& text) {
        written = written && platform::WriteFile(fd, text.data(), text.size()) == static_cast<int64_t>(text.size());
      });
    }
    return written;
  };
  try {
    if (!platform::WriteFileReplacingBy(platform::FileSystemPath(path), write, {.mode = 0600, .sync = false})) {
      return errno;
    }
  } catch (IScriptObject* refused) {
    sobject<IScriptObject> held(refused);
    return kPastPageBound;
  }
  return 0;
}

int TouchSessionFile(const char* path) {
  const std::string diskPath = platform::FileSystemPath(path);
  errno = 0;
  const int fd = OpenRegularFile(diskPath, O_RDWR, LastLink::kRefuse);
  if (fd < 0) {
    const int error = errno != 0 ? errno : EIO;
    // Gone (the sweep, another node) or no regular file now (a link, a folder, a FIFO, a
    // socket, a device): someone else's entry, not a failure of this request.
    return NoRegularFileAt(diskPath) ? 0 : error;
  }
  char first = 0;
  const bool touched = platform::ReadFile(fd, &first, 1) >= 0 && platform::SeekFile(fd, 0, SEEK_SET) == 0 &&
                       platform::WriteFile(fd, &first, 1) == 1;
  const int error = touched ? 0 : (errno != 0 ? errno : EIO);
  platform::CloseFile(fd);
  return error;
}
