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

thread_local ResolvedFile resolved;

}  // namespace

bool ExistsForRequest(const vyhttp_request* request, const char* ansiPath) {
  if (ansiPath == nullptr || *ansiPath == '\0') return false;
  resolved.request = nullptr;
  platform::AssignFileSystemPath(ansiPath, resolved.systemPath);
  if (stat(resolved.systemPath.c_str(), &resolved.info) != 0) return false;
  resolved.request = request;
  resolved.path = ansiPath;
  return true;
}

void ForgetResolvedFile() { resolved.request = nullptr; }

bool TakeResolvedFile(const vyhttp_request* request, const char* ansiPath, struct stat* info) {
  if (request == nullptr || resolved.request != request || resolved.path != ansiPath) return false;
  resolved.request = nullptr;
  *info = resolved.info;
  return true;
}

const std::string& TakenSystemPath() { return resolved.systemPath; }
