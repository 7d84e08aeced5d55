/*
 * Deletes idle session files from a background thread. Each Run reads the folder published by the
 * latest start and sweeps it when the schedule says a period has passed; otherwise it sleeps 100
 * ms and returns.
 */
#include "server/session_sweep.h"

#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/folder.h"
#include "server/regular_file.h"
#include "server/server_state.h"
#include "server/session_id.h"

void SweepSessionFolder(const char* folder, int64_t now, const std::function<bool()>& keepGoing) {
  std::vector<std::string> names;
  if (!platform::ListFiles(folder, &names)) return;
  std::string prefix = folder;
  // A folder without a trailing separator gets "/", so "sess" and "sess/" give the same paths.
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  for (const std::string& name : names) {
    // Checked before each name, so a stop request ends the sweep of a large folder between two
    // files.
    if (!keepGoing()) return;
    if (!IsSessionId(name.c_str()) && !IsSessionTemporaryName(name.c_str())) continue;
    const std::string path = prefix + name;
    int64_t written = 0;
    // Only regular files: a link or a FIFO named like a session is someone else's entry.
    if (RegularFileModifiedTime(platform::FileSystemPath(path.c_str()), &written) &&
        now - written >= kSessionIdleSeconds) {
      platform::DeleteFile(path.c_str());
    }
  }
}

SessionCheckThread::SessionCheckThread() : schedule_(platform::TickCount()) {}

void SessionCheckThread::Run() {
  sstring folder;
  const bool started = ReadSweepSettings(&folder);
  if (!schedule_.Due(platform::TickCount(), started)) {
    platform::SleepMs(100);
    return;
  }
  SweepSessionFolder(folder.c_str(), static_cast<int64_t>(std::time(nullptr)), [this] { return !IsStopRequested(); });
  schedule_.Done(platform::TickCount());
}
