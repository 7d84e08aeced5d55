#include "server/resolved_file.h"

#include <cstring>
#include <string>

#include "platform/file.h"

namespace {

struct ResolvedFile {
  const vyhttp_request* request = nullptr;
  std::string path;
  std::string systemPath;
  struct stat info {};
};

// Found once by each caller: the compiler would reach for a thread-local object of a loaded
// library again after every call, and each reach is a call itself.
[[gnu::noinline]] ResolvedFile& ThreadRecord() {
  thread_local ResolvedFile record;
  return record;
}

}  // namespace

PathKind LookForRequest(const vyhttp_request* request, const char* ansiPath) {
  if (ansiPath == nullptr || *ansiPath == '\0') return PathKind::kNothing;
  ResolvedFile& resolved = ThreadRecord();
  resolved.request = nullptr;
  platform::AssignFileSystemPath(ansiPath, resolved.systemPath);
  if (stat(resolved.systemPath.c_str(), &resolved.info) != 0) return PathKind::kNothing;
  resolved.request = request;
  resolved.path = ansiPath;
  return S_ISDIR(resolved.info.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

void ForgetResolvedFile() { ThreadRecord().request = nullptr; }

bool TakeResolvedFile(const vyhttp_request* request, const char* ansiPath, struct stat* info) {
  ResolvedFile& resolved = ThreadRecord();
  if (request == nullptr || resolved.request != request || resolved.path != ansiPath) return false;
  resolved.request = nullptr;
  *info = resolved.info;
  return true;
}

const std::string& TakenSystemPath() { return ThreadRecord().systemPath; }
