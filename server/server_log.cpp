#include "server/server_log.h"

#include <mutex>

#include "server/server_state.h"

namespace {

std::mutex& LogLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<CLog>& LogSlot() {
  static std::shared_ptr<CLog> log;
  return log;
}

}  // namespace

std::shared_ptr<CLog> ServerLog() {
  std::lock_guard<std::mutex> guard(LogLock());
  return LogSlot();
}

bool StartServerLog(const char* folder, LogQueueLimit queueLimit) {
  StopServerLog();
  auto log = std::make_shared<CLog>(queueLimit);
  const bool started = log->Start(folder);
  // A log whose writer did not start still takes lines, as the start leaves it.
  std::lock_guard<std::mutex> guard(LogLock());
  LogSlot() = std::move(log);
  return started;
}

bool StopServerLog() {
  std::shared_ptr<CLog> log;
  {
    std::lock_guard<std::mutex> guard(LogLock());
    log.swap(LogSlot());
  }
  if (!log) return false;
  // A writer on another thread may still hold it; the last holder deletes it.
  log->Stop();
  return true;
}

void WriteServerLog(const char* text, int32_t level) {
  ServerSettings* settings = Settings();
  if (settings == nullptr || !settings->loggingEnabled) return;
  if (std::shared_ptr<CLog> log = ServerLog()) log->Write(text, level);
}
