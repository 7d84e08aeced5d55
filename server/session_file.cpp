#include "server/session_file.h"

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "platform/file.h"
#include "platform/folder.h"
#include "server/regular_file.h"

// The server writes session files through a temporary file and a rename, so a session is
// always a regular file of the folder itself: a link is never one it made, and following it
// would let whoever can write the folder (several nodes may share it) have another file read
// or touched as a session.

bool ReadSessionFile(const char* path, sobject<SConfig::SBody>* body) {
  std::string bytes;
  if (!ReadRegularFile(path, LastLink::kRefuse, &bytes)) return false;
  SConfig config;
  config.Parse(bytes.c_str());
  *body = config.GetRoot();
  return true;
}

void WriteSessionFile(const char* path, const SConfig::SBody* body) {
  const sstring text = body != nullptr ? body->ToText() : sstring();
  // The rename replaces whatever has the name, a FIFO or a link included, and opens none.
  platform::WriteFileReplacing(path, text.c_str(), static_cast<size_t>(text.GetLength()),
                               {.mode = 0600, .sync = false});
}

void TouchSessionFile(const char* path) {
  const int fd = OpenRegularFile(platform::FileSystemPath(path), O_RDWR, LastLink::kRefuse);
  if (fd < 0) return;
  char first = 0;
  platform::ReadFile(fd, &first, 1);
  if (platform::SeekFile(fd, 0, SEEK_SET) == 0) platform::WriteFile(fd, &first, 1);
  platform::CloseFile(fd);
}
