/*
 * Builds folder operations on std::filesystem and POSIX, taking code page 936 paths through
 * FileSystemPath and giving names back through Utf8ToAnsi. The core is WriteFileReplacingBy. It
 * writes through a caller's callback into a mkstemp file beside the target, sets mode, time and
 * sync on that descriptor, and then renames it over the target. It removes the temporary on every
 * failure path. WriteFileReplacing and WriteFileReplacingOnDisk only adapt their arguments to it.
 */
#include "platform/folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/file.h"

namespace platform {
namespace {

// True when the folder exists afterwards; an empty path is the current folder. On failure
// errno tells why.
bool CreateFoldersOnDisk(const std::filesystem::path& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::error_code ignored;
  // An error still counts as success when the folder exists afterwards, for example when another
  // process made it first.
  if (!error || std::filesystem::is_directory(folder, ignored)) return true;
  errno = error.value();
  return false;
}

// Read without changing it: setting and restoring the mask would give files that another
// thread creates meanwhile the wrong permissions.
mode_t CurrentUmask() {
  // The status file holds a line such as "Umask: 0022", read as octal. Mode "re" opens it
  // close-on-exec.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned int mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  // This fallback runs when the status file is missing or has no Umask line: umask can only be
  // learned by setting it, so the old mask is put straight back.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

bool ListFiles(const char* ansiFolder, std::vector<std::string>* names) {
  names->clear();
  std::error_code error;
  std::filesystem::directory_iterator it(FileSystemPath(ansiFolder), error);
  if (error) return false;
  for (const auto& entry : it) {
    std::error_code kind;
    // Symlinks to regular files are listed, because is_regular_file follows them. An entry whose
    // type cannot be read is skipped and does not end the listing.
    if (!entry.is_regular_file(kind)) continue;
    names->push_back(Utf8ToAnsi(entry.path().filename().string()));
  }
  return true;
}

bool CreateParentFolders(const char* ansiFilePath) {
  // The parent of "a/b/c.txt" is "a/b". A bare file name has an empty parent, which
  // CreateFoldersOnDisk accepts as the current folder.
  return CreateFoldersOnDisk(std::filesystem::path(FileSystemPath(ansiFilePath)).parent_path());
}

bool CreateFolders(const char* ansiFolder) {
  if (ansiFolder == nullptr || *ansiFolder == '\0') {
    errno = ENOENT;
    return false;
  }
  return CreateFoldersOnDisk(FileSystemPath(ansiFolder));
}

bool WriteFileReplacing(const char* ansiPath, const void* data, size_t size, const ReplaceOptions& options) {
  return WriteFileReplacingOnDisk(FileSystemPath(ansiPath), data, size, options);
}

bool WriteFileReplacingOnDisk(const std::string& path, const void* data, size_t size,
                              const ReplaceOptions& options) {
  return WriteFileReplacingBy(path, [&](int fd) { return WriteFile(fd, data, size) == static_cast<int64_t>(size); },
                              options);
}

bool WriteFileReplacingBy(const std::string& path, const std::function<bool(int fd)>& write,
                          const ReplaceOptions& options) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat existing {};
  // A directory at the path is refused before anything is written, instead of failing at the final
  // rename.
  if (stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // A name of our own, made with O_EXCL: a predictable one could be a link planted
  // to have another file overwritten.
  std::string temporary = path + ".tmpXXXXXX";
  // mkstemp replaces the six X characters in place, which is why temporary is a writable string.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  // The first failure's errno is the one the caller reads: the clean-up must not change it.
  int error = 0;
  const auto step = [&error](bool done) {
    if (!done && error == 0) error = errno != 0 ? errno : EIO;
    return done;
  };
  // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly; with umask 022
  // the default gives 0644.
  const mode_t mode = options.mode >= 0 ? static_cast<mode_t>(options.mode) : 0666 & ~CurrentUmask();
  // errno is cleared so that step can tell when a callback returned false without setting errno;
  // that case is then reported as EIO.
  errno = 0;
  bool written = step(fchmod(fd, mode) == 0);
  try {
    written = written && step(write(fd));
  } catch (...) {
    close(fd);
    std::remove(temporary.c_str());
    throw;
  }
  if (options.modifiedNs) {
    const int64_t ns = *options.modifiedNs;
    // This is floor division, so negative times split correctly: -1 ns gives -1 s and 999999999
    // ns, because timespec needs nanoseconds in 0..999999999.
    const int64_t seconds = ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0);
    // UTIME_OMIT leaves the access time untouched; only the modification time is set.
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), static_cast<long>(ns - seconds * 1000000000)}};
    written = written && step(futimens(fd, times) == 0);
  }
  written = written && step(!options.sync || fsync(fd) == 0);
  // close runs even after an earlier failure, so the descriptor is always released, and a failing
  // close still fails the whole call.
  written = step(close(fd) == 0) && written;
  // rename is attempted only when every step passed. Within one folder it replaces the target in
  // one step, so readers see either the old content or the new.
  if (!written || !step(std::rename(temporary.c_str(), path.c_str()) == 0)) {
    std::remove(temporary.c_str());
    errno = error;
    return false;
  }
  return true;
}

std::string ProgramFolder() {
  std::error_code error;
  // /proc/self/exe links to the running program; when it cannot be read, "./" is returned.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  return Utf8ToAnsi(program.parent_path().string()) + "/";
}

}  // namespace platform
