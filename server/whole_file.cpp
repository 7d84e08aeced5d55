/*
 * Reads a file into a string in one call; once the open succeeds, the handle is closed on every
 * path.
 */
#include "server/whole_file.h"

#include "platform/file.h"

bool ReadWholeFile(const char* path, std::string* bytes) {
  int fd = platform::OpenFile(path, true, false, platform::FileCreation::kOpenExisting);
  if (fd < 0) return false;
  int64_t size = platform::GetFileSize(fd);
  bool ok = size >= 0;
  if (ok) {
    bytes->resize(static_cast<size_t>(size));
    int64_t read = platform::ReadFile(fd, bytes->data(), bytes->size());
    ok = read >= 0;
    // Keeps only the bytes actually read, so a file that shrank after sizing leaves no zero tail.
    if (ok) bytes->resize(static_cast<size_t>(read));
  }
  platform::CloseFile(fd);
  return ok;
}
