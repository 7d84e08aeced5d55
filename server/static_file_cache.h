// Static files kept open between requests. Every use compares the file at the path with the
// kept one (device, inode, size, modification and change times), so an edited or replaced
// file is opened again and never served stale.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "common/contracts/vyhttp.h"
#include "common/counted.h"
#include "server/http_date.h"

// What tells one version of a file from another.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;

  bool operator==(const FileVersion&) const = default;
};

// One open file: its descriptor, a read-only mapping of a small file, and what its
// response headers say about it.
class OpenStaticFile final : public vyhttp_file {
 public:
  // Takes the descriptor; maps the file when it is small.
  OpenStaticFile(int fd, const FileVersion& version);

  int GetDescriptor() override { return fd_; }
  const char* GetMapping() override { return mapping_; }
  int32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  void Release() override {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  const FileVersion& Version() const { return version_; }
  int64_t Size() const { return version_.size; }
  int64_t ModifiedSeconds() const { return version_.modifiedSeconds; }
  const char* LastModifiedText() const { return lastModified_; }
  // Written only when the tick moved: every network thread touches a busy file.
  void Touch(uint32_t now) {
    if (lastUsed_.load(std::memory_order_relaxed) != now) lastUsed_.store(now, std::memory_order_relaxed);
  }
  uint32_t LastUsed() const { return lastUsed_.load(std::memory_order_relaxed); }

 private:
  ~OpenStaticFile() override;

  std::atomic<int32_t> count_{0};
  int fd_;
  const char* mapping_ = nullptr;
  FileVersion version_;
  char lastModified_[kHttpDateSize];
  std::atomic<uint32_t> lastUsed_{0};
};

// Files kept open at most for a process that may hold the descriptors given: a quarter of
// them, and no more than 1,024, so that sessions, compiled pages, logs and connections
// always find descriptors beside the kept files.
size_t KeptFilesFor(uint64_t descriptorLimit);

class StaticFileCache {
 public:
  StaticFileCache() = default;
  ~StaticFileCache() { StopSweep(); }
  StaticFileCache(const StaticFileCache&) = delete;
  StaticFileCache& operator=(const StaticFileCache&) = delete;

  // How many files stay open at most, and how long one may go unused; starts the clock of
  // its own that lets unused files go, whether or not anything is opened meanwhile.
  void StartSweep(size_t capacity, uint32_t idleMs);
  // Stops that clock and lets go of every kept file.
  void StopSweep();

  // The file at the path as it is now; null when it cannot be opened for reading or is
  // no regular file. Out of descriptors, the kept files are let go and the open tried again.
  sobject<OpenStaticFile> Open(const char* ansiPath);
  // The kept file when it is still the file at the path; null when it must be opened anew
  // (or is gone). Only looks: opens nothing. A caller that has just looked at the path
  // passes what it saw, else the path is looked at here.
  sobject<OpenStaticFile> FindCurrent(const char* ansiPath, const struct stat* seen = nullptr);
  // The same for a file system path just looked at.
  sobject<OpenStaticFile> FindSeen(const std::string& systemPath, const struct stat& seen);
  // Lets go of every kept file (each closes once its last response is sent).
  void Clear();
  // Lets go of the files unused for the idle time by the tick count now.
  void DropUnused(uint32_t now);
  size_t KeptCount();

 private:
  // Looks share the lock: a network thread descheduled inside one holds up no other
  // thread's look at the same file, only a change to the shard.
  struct Shard {
    std::shared_mutex mutex;
    std::unordered_map<std::string, sobject<OpenStaticFile>> files;
  };
  static constexpr int kShards = 16;

  Shard& ShardOf(const std::string& path);
  // The kept file when it is the version described; null otherwise.
  sobject<OpenStaticFile> Kept(const std::string& path, const struct stat& info);
  void Keep(Shard& shard, const std::string& path, const sobject<OpenStaticFile>& file, uint32_t now);
  void Sweep();

  Shard shards_[kShards];
  std::atomic<size_t> filesPerShard_{64};
  std::atomic<uint32_t> idleMs_{60000};

  std::mutex sweepLock_;
  std::condition_variable sweepWake_;
  bool sweepStopping_ = false;
  std::thread sweeper_;
};
