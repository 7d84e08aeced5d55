// The thread that deletes idle session files; it runs from the library's load to its
// unload, also while the server is stopped.
#pragma once

#include <cstdint>
#include <functional>

#include "common/thread_base.h"

// A session file that nobody has touched for this long is deleted.
constexpr int64_t kSessionIdleSeconds = 1200;
// Time from the library's load to the first sweep, and from the end of one to the next.
constexpr uint32_t kSweepPeriodMs = 300000;

// When the next sweep is due, by the tick count (whose wrap-around is harmless).
class SweepSchedule {
 public:
  explicit SweepSchedule(uint32_t start) : periodStart_(start) {}
  // Never before the server's first start, which tells the session folder.
  bool Due(uint32_t now, bool serverStarted) const { return serverStarted && now - periodStart_ >= kSweepPeriodMs; }
  void Done(uint32_t now) { periodStart_ = now; }

 private:
  uint32_t periodStart_;
};

// Deletes the session files (and the temporary files of cut-short session writes) last
// written kSessionIdleSeconds or more before now (seconds since 1970). Other files of the
// folder stay, and so does anything named like a session that is not a regular file (a
// link, a FIFO): the folder may be shared. Stops early when keepGoing turns false.
void SweepSessionFolder(const char* folder, int64_t now, const std::function<bool()>& keepGoing);

class SessionCheckThread : public ThreadBase {
 public:
  SessionCheckThread();
  ~SessionCheckThread() override { Stop(); }
  // One turn: a sweep when one is due, else a short sleep.
  void Run() override;

 private:
  SweepSchedule schedule_;
};
