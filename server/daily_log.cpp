#include "server/daily_log.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/trace.h"

namespace {

const char* LevelTag(int32_t level) {
  switch (level) {
    case 1: return "<warnn> ";
    case 2: return "<error> ";
    case 3: return "<fatal> ";
    default: return "<infor> ";
  }
}

// Sleeps between flushes; the queue is written after every 11th.
constexpr uint32_t kWriterSleepMs = 100;
constexpr int kSleepsPerFlush = 11;

}  // namespace

CLog::CLog(LogQueueLimit queueLimit, Clock clock, FileOpener opener)
    : queueLimit_{std::max(queueLimit.lines, 1), std::max<int64_t>(queueLimit.bytes, 1)},
      clock_(std::move(clock)),
      opener_(std::move(opener)) {}

CLog::~CLog() {
  Stop();
  file_.Close();
}

bool CLog::Start(const char* folder) {
  folder_ = folder != nullptr ? folder : "";
  if (folder_.empty() || (folder_.back() != '/' && folder_.back() != '\\')) folder_ += '/';
  if (writer_.joinable()) return true;
  runState_.store(1);
  try {
    writer_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CLog::Write(const char* text, int32_t level) {
  LogInfo entry{clock_(), text != nullptr ? text : "", level};
  platform::TraceText(entry.text.c_str());
  const auto bytes = static_cast<int64_t>(entry.text.size());
  std::lock_guard<std::mutex> guard(queueLock_);
  if (static_cast<int64_t>(queue_.size()) >= queueLimit_.lines || bytes > queueLimit_.bytes - queuedBytes_) {
    ++dropped_;
    return;
  }
  queue_.push_back(std::move(entry));
  queuedBytes_ += bytes;
}

void CLog::Stop() {
  if (!writer_.joinable()) return;
  runState_.store(0);
  writer_.join();
  Flush();
}

void CLog::Flush() {
  std::lock_guard<std::mutex> guard(queueLock_);
  FlushLocked();
}

std::string CLog::FileNameFor(const platform::SystemTime& date) {
  char name[32];
  std::snprintf(name, sizeof name, "VYAS%04d%02d%02d.log", date.year, date.month, date.day);
  return name;
}

void CLog::Run() {
  int count = 0;
  while (runState_.load() == 1) {
    if (count > kSleepsPerFlush - 1) {
      Flush();
      count = 0;
    }
    platform::SleepMs(kWriterSleepMs);
    ++count;
  }
  runState_.store(2);
}

bool CLog::OpenFileOfToday() {
  const std::string name = folder_ + FileNameFor(clock_());
  if (file_.IsOpen() && name == fileName_) return true;
  file_.Close();
  fileName_ = name;
  // One open that creates the file only when it is missing: an open that fails for any other
  // reason (no descriptor left) must not be followed by one that empties the day's file.
  // A missing folder fails here.
  return opener_(file_, name.c_str(), XFile::kOpenAlways);
}

bool CLog::OpenForLog(XFile& file, const char* name, uint32_t disposition) {
  return file.Open(name, XFile::kGenericRead | XFile::kGenericWrite, XFile::kShareReadWrite, disposition);
}

bool CLog::WriteEntry(const LogInfo& entry) {
  const platform::SystemTime& t = entry.time;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "\r\n[%02d:%02d:%02d.%03d] ", t.hour, t.minute, t.second, t.millisecond);
  std::string line = stamp;
  line += LevelTag(entry.level);
  line += entry.text;
  file_.SeekToEnd();
  return file_.Write(line.data(), static_cast<uint32_t>(line.size())) == line.size();
}

void CLog::FlushLocked() {
  if (queue_.empty() && dropped_ == 0) return;
  // A file that cannot be opened and a write that fails (a full disk) keep alike what is
  // not written for the next flush, within the queue's bound. An entry cut short is written
  // whole again, each entry starting on its own line.
  if (!OpenFileOfToday()) return;
  while (!queue_.empty() && WriteEntry(queue_.front())) {
    queuedBytes_ -= static_cast<int64_t>(queue_.front().text.size());
    queue_.pop_front();
  }
  // A queue that held many lines gives their room back once written.
  if (queue_.empty()) queue_.shrink_to_fit();
  if (queue_.empty() && dropped_ > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "log queue full: %lld entries dropped", static_cast<long long>(dropped_));
    if (WriteEntry(LogInfo{clock_(), text, 1})) dropped_ = 0;
  }
  file_.Close();
}
