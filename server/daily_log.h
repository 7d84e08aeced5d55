// The server's daily log: any thread queues a line with a level, and a writer thread appends
// the queue to the file of the current day about once a second, so that pages never wait
// for the disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/xfile.h"
#include "platform/ole_date.h"

// Enough for a long outage of the log folder on a busy server, small enough that a missing
// folder cannot exhaust memory: in lines, and in the bytes of their texts, since a page may
// log lines of any length.
constexpr int32_t kDefaultLogQueueLimit = 100000;
constexpr int64_t kDefaultLogQueueBytes = 64LL * 1024 * 1024;

struct LogQueueLimit {
  int32_t lines = kDefaultLogQueueLimit;
  int64_t bytes = kDefaultLogQueueBytes;
};

class CLog {
 public:
  // The local time; tests pass their own to cross midnight.
  using Clock = std::function<platform::SystemTime()>;
  // Opens the day's file as XFile::Open does with the disposition; tests pass their own to
  // fail an open.
  using FileOpener = std::function<bool(XFile& file, const char* name, uint32_t disposition)>;

  explicit CLog(LogQueueLimit queueLimit = {}, Clock clock = platform::LocalNow, FileOpener opener = OpenForLog);
  // Stops the writer, which writes what is still queued when it can.
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // The folder must exist: the log never creates it. False when the writer cannot start.
  bool Start(const char* folder);
  // Queues the text as it is (ANSI bytes). Past the queue's limit, in lines or in bytes, the
  // entry is dropped and counted; the count is written as a warning once the queue is
  // written out.
  void Write(const char* text, int32_t level);
  // Ends the writer after a last flush; entries that still cannot be written stay queued.
  void Stop();
  // Writes the queue now; entries stay queued while the file cannot be opened or written.
  void Flush();

  // "VYAS%04d%02d%02d.log" for the date.
  static std::string FileNameFor(const platform::SystemTime& date);
  static bool OpenForLog(XFile& file, const char* name, uint32_t disposition);

 private:
  struct LogInfo {
    platform::SystemTime time;
    std::string text;
    int32_t level;
  };

  void Run();
  void FlushLocked();
  bool OpenFileOfToday();
  // False when the entry was not written whole.
  bool WriteEntry(const LogInfo& entry);

  const LogQueueLimit queueLimit_;
  const Clock clock_;
  const FileOpener opener_;
  std::thread writer_;
  // 1 running, 0 stop requested, 2 writer ended.
  std::atomic<int32_t> runState_{1};
  std::mutex queueLock_;
  std::deque<LogInfo> queue_;
  int64_t queuedBytes_ = 0;  // of the queued texts
  int64_t dropped_ = 0;
  XFile file_;
  std::string folder_;
  std::string fileName_;
};
