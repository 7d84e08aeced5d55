// The files a compiled page was made from, each as it was when read (its modification time,
// size and inode), so that a change to any of them shows with one stat of each; and the
// compiled file beside the page, as the page last saw it.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct stat;

// The time of a file that could not be examined.
constexpr int64_t kAbsentInput = INT64_MIN;

// What tells one state of a file from another: a rename over it or a switched link changes
// the inode, whatever the time and size.
struct FileIdentity {
  // Nanoseconds since 1970, or kAbsentInput.
  int64_t modified = kAbsentInput;
  int64_t size = -1;
  uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
  bool absent() const { return modified == kAbsentInput; }
};

FileIdentity IdentityOf(const struct stat& info);
// The file at the path (the file system's form) now, a link at the last name followed.
FileIdentity IdentityAt(const std::string& diskPath);

struct PageInput {
  // Absent until the file is read.
  explicit PageInput(const std::string& ansiPath);

  // The system's (ANSI) path, as the page names the file.
  std::string path;
  // The same in the file system's form, for the checks.
  std::string diskPath;
  FileIdentity identity;
  // Preloaded from a cache folder: the server's own bytes, which stay as they are while it
  // runs, so the file on disk is not looked at.
  bool held = false;
};

using PageFiles = std::vector<PageInput>;

struct PageInputs {
  PageFiles files;
  std::string compiledDiskPath;
  FileIdentity compiled;
};

enum class InputCheck {
  kUnchanged,
  kCompiledChanged,  // the page's files are as they were; its compiled file is not
  kChanged,
};

// pageNow, when given, is how the page's own file (the first) was seen a moment ago.
InputCheck CheckInputs(const PageInputs& inputs, const struct stat* pageNow);
// The modification time given to the compiled page made from the files: the second of the
// newest, and in the fraction of that second a digest of every file's path, time, size and
// inode. A compiled page whose time equals the files' stamp was made from them as they are
// now; any change to one of them gives another stamp.
int64_t CompiledPageTime(const PageFiles& files);
