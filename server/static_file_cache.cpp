#include "server/static_file_cache.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/clock.h"
#include "platform/file.h"
#include "server/regular_file.h"

namespace {

// Up to this size a file is mapped, so that its bytes join the headers in one send; larger
// ones go out with sendfile. Mapping or not, no byte is copied through the server.
constexpr int64_t kMappedSize = 64 * 1024;
// Kept files per shard; beyond it the one used least recently goes.
constexpr size_t kFilesPerShard = 64;
// A kept file unused this long is let go at the next opening in its shard, so that a
// deleted file's space does not stay taken.
constexpr uint32_t kUnusedMs = 60000;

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
  const int fd = OpenRegularFile(path, O_RDONLY, LastLink::kFollow, &info);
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
  file->Touch(now);
  std::lock_guard<std::shared_mutex> lock(shard.mutex);
  for (auto it = shard.files.begin(); it != shard.files.end();) {
    it = now - it->second->LastUsed() > kUnusedMs ? shard.files.erase(it) : std::next(it);
  }
  if (shard.files.size() >= kFilesPerShard && shard.files.find(path) == shard.files.end()) {
    auto oldest = shard.files.begin();
    for (auto it = shard.files.begin(); it != shard.files.end(); ++it) {
      if (now - it->second->LastUsed() > now - oldest->second->LastUsed()) oldest = it;
    }
    shard.files.erase(oldest);
  }
  shard.files[path] = file;
}

void StaticFileCache::Clear() {
  for (Shard& shard : shards_) {
    std::lock_guard<std::shared_mutex> lock(shard.mutex);
    shard.files.clear();
  }
}
