/*
 * Appends timestamped lines to vyws_exit.log in the root folder. Each call opens the file
 * (creating it if absent), seeks to its end, writes one entry and closes it, so no descriptor is
 * held between entries.
 */
#include "server/start_trace.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "server/server_state.h"

void TraceToFile(const char* text) {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  const bool known = localtime_r(&now.tv_sec, &local) != nullptr;
  char stamp[48];
  // If localtime_r fails, every field prints as -1 ("[-1:-1:-1.-1] "), and the entry is still
  // written.
  std::snprintf(stamp, sizeof stamp, "\r\n[%02d:%02d:%02d.%03d] ", known ? local.tm_hour : -1,
                known ? local.tm_min : -1, known ? local.tm_sec : -1,
                known ? static_cast<int>(now.tv_nsec / 1000000) : -1);
  std::string entry = stamp;
  if (text != nullptr) entry += text;

  const std::string path = std::string(RootFolder().c_str()) + "vyws_exit.log";
  int fd = platform::OpenFile(path.c_str(), true, true, platform::FileCreation::kOpenAlways);
  // If the file cannot be opened, the entry is dropped without any report.
  if (fd < 0) return;
  platform::SeekFile(fd, 0, SEEK_END);
  platform::WriteFile(fd, entry.data(), entry.size());
  platform::CloseFile(fd);
}

void TraceStartFailure(const std::string& reason) { TraceToFile((kStartFailureMark + reason).c_str()); }
