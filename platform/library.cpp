#include "platform/library.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

std::string ExecutablePath() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

// With a trailing "/", or empty when the module is unknown.
std::string FolderOfModule(const void* anchor) {
  Dl_info info{};
  link_map* map = nullptr;
  if (anchor == nullptr ||
      dladdr1(anchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
    return std::string();
  }
  // The program's own entry has an empty name.
  std::string file = map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0'
                         ? std::string(map->l_name)
                         : ExecutablePath();
  size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The loader's reason goes to problem when one is asked for and none is kept yet.
void* Open(const std::string& file, std::string* problem) {
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    if (problem != nullptr && problem->empty() && reason != nullptr) *problem = reason;
  }
  return library;
}

// Beside the module holding anchor first, then on the default search path. The reason kept
// is the first attempt's: the library beside its caller, or the one it needs and lacks.
void* OpenByName(const char* windowsName, const void* anchor, std::string* problem) {
  const std::string file = SharedLibraryFileName(windowsName);
  if (file.empty()) return nullptr;
  const std::string folder = FolderOfModule(anchor);
  if (!folder.empty()) {
    if (void* library = Open(folder + file, problem)) return library;
  }
  return Open(file, problem);
}

}  // namespace

std::string SharedLibraryFileName(const char* windowsName) {
  std::string name = windowsName != nullptr ? windowsName : "";
  const size_t n = name.size();
  if (n > 4 && strcasecmp(name.c_str() + n - 4, ".dll") == 0) return "lib" + name.substr(0, n - 4) + ".so";
  return name;
}

void* LoadLibraryByName(const char* windowsName, const void* anchor) {
  // A missing library is not an error worth keeping here.
  return OpenByName(windowsName, anchor, nullptr);
}

std::string LibraryLoadProblem(const char* windowsName, const char* exportName, const void* anchor) {
  std::string problem;
  void* library = OpenByName(windowsName, anchor, &problem);
  if (library == nullptr) return problem.empty() ? SharedLibraryFileName(windowsName) + ": cannot be loaded" : problem;
  const bool exported = dlsym(library, exportName) != nullptr;
  dlclose(library);
  return exported ? std::string() : SharedLibraryFileName(windowsName) + ": no " + exportName;
}

void* GetExport(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return dlsym(library, name);
}

void FreeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

void PinLoadedLibraries() {
  std::vector<std::string> files;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') {
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &files);
  // Opened outside the walk, which holds the loader's list.
  for (const std::string& file : files) {
    if (dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) dlerror();
  }
}

}  // namespace platform
