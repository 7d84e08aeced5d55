#include "server/static_file_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "server/regular_file.h"

namespace {

// Up to this size a file is mapped, so that its bytes join the headers in one send; larger
// ones go out with sendfile. Mapping or not, no byte is copied through the server.
constexpr int64_t kMappedSize = 64 * 1024;
// The most files kept open whatever the descriptor limit, and the part of the limit they may
// take.
constexpr size_t kMostKeptFiles = 1024;
constexpr uint64_t kLimitShare = 4;
// How often the clock looks for unused files, in parts of the idle time: a file goes
// between one and one and a quarter idle times after its last use.
constexpr uint32_t kSweepsPerIdleTime = 4;
constexpr uint32_t kShortestSweepMs = 100;

FileVersion VersionOf(const struct stat& info) {
  FileVersion version;
  version.device = info.st_dev;
  version.inode = info.st_ino;
  version.size = static_cast<int64_t>(info.st_size);
  version.modifiedSeconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  version.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  version.changedSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
  version.changedNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
  return version;
}

bool StatRegularFile(const std::string& path, const struct stat* seen, struct stat* info) {
  if (seen != nullptr) {
    *info = *seen;
    return S_ISREG(info->st_mode);
  }
  return !path.empty() && stat(path.c_str(), info) == 0 && S_ISREG(info->st_mode);
}

}  // namespace

OpenStaticFile::OpenStaticFile(int fd, const FileVersion& version) : fd_(fd), version_(version) {
  FormatHttpDate(version.modifiedSeconds, lastModified_);
  if (version.size > 0 && version.size <= kMappedSize) {
    void* mapped = mmap(nullptr, static_cast<size_t>(version.size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    // Without the mapping the file still goes out, with sendfile.
    if (mapped != MAP_FAILED) mapping_ = static_cast<const char*>(mapped);
  }
}

OpenStaticFile::~OpenStaticFile() {
  if (mapping_ != nullptr) munmap(const_cast<char*>(mapping_), static_cast<size_t>(version_.size));
  close(fd_);
}

StaticFileCache::Shard& StaticFileCache::ShardOf(const std::string& path) {
  return shards_[std::hash<std::string>()(path) % kShards];
}

sobject<OpenStaticFile> StaticFileCache::Kept(const std::string& path, const struct stat& info) {
  Shard& shard = ShardOf(path);
  std::shared_lock<std::shared_mutex> lock(shard.mutex);
  auto found = shard.files.find(path);
  if (found == shard.files.end() || !(found->second->Version() == VersionOf(info))) return sobject<OpenStaticFile>();
  found->second->Touch(platform::TickCount());
  return found->second;
}

sobject<OpenStaticFile> StaticFileCache::Open(const char* ansiPath) {
  const std::string path = platform::FileSystemPath(ansiPath);
  Shard& shard = ShardOf(path);
  struct stat info {};
  if (!StatRegularFile(path, nullptr, &info)) {
    std::lock_guard<std::shared_mutex> lock(shard.mutex);
    shard.files.erase(path);
    return sobject<OpenStaticFile>();
  }
  if (sobject<OpenStaticFile> kept = Kept(path, info)) return kept;
  // What is opened decides, should the path have changed since the look above.
  int fd = OpenRegularFile(path, O_RDONLY, LastLink::kFollow, &info);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    // The kept files are the descriptors the server can give back at once.
    Clear();
    fd = OpenRegularFile(path, O_RDONLY, LastLink::kFollow, &info);
  }
  if (fd < 0) return sobject<OpenStaticFile>();
  sobject<OpenStaticFile> file(new OpenStaticFile(fd, VersionOf(info)));
  Keep(shard, path, file, platform::TickCount());
  return file;
}

sobject<OpenStaticFile> StaticFileCache::FindCurrent(const char* ansiPath, const struct stat* seen) {
  const std::string path = platform::FileSystemPath(ansiPath);
  struct stat info {};
  return StatRegularFile(path, seen, &info) ? Kept(path, info) : sobject<OpenStaticFile>();
}

sobject<OpenStaticFile> StaticFileCache::FindSeen(const std::string& systemPath, const struct stat& seen) {
  return S_ISREG(seen.st_mode) ? Kept(systemPath, seen) : sobject<OpenStaticFile>();
}

void StaticFileCache::Keep(Shard& shard, const std::string& path, const sobject<OpenStaticFile>& file, uint32_t now) {
  const size_t most = filesPerShard_.load(std::memory_order_relaxed);
  if (most == 0) return;
  file->Touch(now);
  // Closed once the lock is left, as in Clear.
  sobject<OpenStaticFile> released;
  std::lock_guard<std::shared_mutex> lock(shard.mutex);
  auto kept = shard.files.find(path);
  if (kept != shard.files.end()) {
    released = std::move(kept->second);
    kept->second = file;
    return;
  }
  if (shard.files.size() >= most) {
    auto oldest = shard.files.begin();
    for (auto it = shard.files.begin(); it != shard.files.end(); ++it) {
      if (now - it->second->LastUsed() > now - oldest->second->LastUsed()) oldest = it;
    }
    released = std::move(oldest->second);
    shard.files.erase(oldest);
  }
  shard.files.emplace(path, file);
}

void StaticFileCache::Clear() {
  for (Shard& shard : shards_) {
    // Closed outside the lock: looks at the shard need not wait for munmap and close.
    std::unordered_map<std::string, sobject<OpenStaticFile>> released;
    std::lock_guard<std::shared_mutex> lock(shard.mutex);
    released.swap(shard.files);
  }
}

void StaticFileCache::DropUnused(uint32_t now) {
  const auto idleMs = static_cast<int32_t>(idleMs_.load(std::memory_order_relaxed));
  for (Shard& shard : shards_) {
    std::vector<sobject<OpenStaticFile>> released;
    std::lock_guard<std::shared_mutex> lock(shard.mutex);
    for (auto it = shard.files.begin(); it != shard.files.end();) {
      // Signed: a file touched since the clock was read is used, not idle for weeks.
      if (static_cast<int32_t>(now - it->second->LastUsed()) < idleMs) {
        ++it;
        continue;
      }
      released.push_back(std::move(it->second));
      it = shard.files.erase(it);
    }
  }
}

size_t StaticFileCache::KeptCount() {
  size_t count = 0;
  for (Shard& shard : shards_) {
    std::shared_lock<std::shared_mutex> lock(shard.mutex);
    count += shard.files.size();
  }
  return count;
}

void StaticFileCache::StartSweep(size_t capacity, uint32_t idleMs) {
  StopSweep();
  filesPerShard_.store(capacity / kShards, std::memory_order_relaxed);
  idleMs_.store(std::clamp<uint32_t>(idleMs, 1, INT32_MAX), std::memory_order_relaxed);
  sweepStopping_ = false;
  sweeper_ = std::thread([this] { Sweep(); });
}

void StaticFileCache::StopSweep() {
  if (sweeper_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(sweepLock_);
      sweepStopping_ = true;
    }
    sweepWake_.notify_all();
    sweeper_.join();
  }
  Clear();
}

void StaticFileCache::Sweep() {
  const uint32_t periodMs = std::max(idleMs_.load(std::memory_order_relaxed) / kSweepsPerIdleTime, kShortestSweepMs);
  std::unique_lock<std::mutex> lock(sweepLock_);
  while (!sweepWake_.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return sweepStopping_; })) {
    lock.unlock();
    DropUnused(platform::TickCount());
    lock.lock();
  }
}

size_t KeptFilesFor(uint64_t descriptorLimit) {
  return static_cast<size_t>(std::min<uint64_t>(descriptorLimit / kLimitShare, kMostKeptFiles));
}
