// Folders by the system's ANSI (CP936) paths: listing, creating, and replacing a
// file's content through a temporary file in the same folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The names (ANSI) of the regular files in the folder, in no particular order;
// false when the folder cannot be read.
bool ListFiles(const char* ansiFolder, std::vector<std::string>* names);
// Makes every missing folder above the file's path; false, with errno set, when one cannot
// be made.
bool CreateParentFolders(const char* ansiFilePath);
// Makes the folder and every missing one above it; false, with errno set, when one cannot
// be made.
bool CreateFolders(const char* ansiFolder);
struct ReplaceOptions {
  // The new file's permissions; -1 for 0666 less the process's umask.
  int mode = -1;
  // Flushed to the disk before the rename; files that are cheap to lose skip it.
  bool sync = true;
  // The new file's modification time in nanoseconds since 1970; none for the time of writing.
  std::optional<int64_t> modifiedNs = std::nullopt;
};

// Writes every byte to a new file beside the path (the path and ".tmp" and six characters)
// and renames it over the path, so a failed write leaves the old file as it was and
// removes the new one. False on any failure, with errno set by the first step that failed.
bool WriteFileReplacing(const char* ansiPath, const void* data, size_t size, const ReplaceOptions& options = {});
// The same for a path already in the file system's form (UTF-8).
bool WriteFileReplacingOnDisk(const std::string& path, const void* data, size_t size,
                              const ReplaceOptions& options = {});

// The same with the bytes written to the new file's descriptor by write, which returns false
// when they could not all be written; what it throws leaves the old file as it was and goes on.
bool WriteFileReplacingBy(const std::string& path, const std::function<bool(int fd)>& write,
                          const ReplaceOptions& options = {});

// The folder of the running program, ending in "/" (ANSI).
std::string ProgramFolder();

}  // namespace platform
