#include "server/session_file.h"

#include <cstdio>
#include <string>

#include "platform/file.h"
#include "platform/folder.h"

bool ReadSessionFile(const char* path, sobject<SConfig::SBody>* body) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, &bytes)) return false;
  SConfig config;
  config.Parse(bytes.c_str());
  *body = config.GetRoot();
  return true;
}

void WriteSessionFile(const char* path, const SConfig::SBody* body) {
  const sstring text = body != nullptr ? body->ToText() : sstring();
  platform::WriteFileReplacing(path, text.c_str(), static_cast<size_t>(text.GetLength()),
                               {.mode = 0600, .sync = false});
}

void TouchSessionFile(const char* path) {
  const int fd = platform::OpenFile(path, true, true, platform::FileCreation::kOpenExisting);
  if (fd < 0) return;
  char first = 0;
  platform::ReadFile(fd, &first, 1);
  if (platform::SeekFile(fd, 0, SEEK_SET) == 0) platform::WriteFile(fd, &first, 1);
  platform::CloseFile(fd);
}
