// The files a compiled page was made from, each with the modification time and the size it
// had when it was read, so that a change to any of them shows with one stat of each.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// The time of a file that could not be examined.
constexpr int64_t kAbsentInput = INT64_MIN;

struct PageInput {
  std::string path;
  // Nanoseconds since 1970, or kAbsentInput.
  int64_t modified;
  int64_t size;
};

using PageInputs = std::vector<PageInput>;

PageInput InputOf(const std::string& path);
// Every file still has the time and size it was read with (or is still absent).
bool InputsUnchanged(const PageInputs& inputs);
// The modification time given to the compiled page made from the files: the second of the
// newest, and in the fraction of that second a digest of every file's path, time and size.
// A compiled page whose time equals the files' stamp was made from them as they are now; any
// change to one of them (an older time, the same time with another size) gives another stamp.
int64_t CompiledPageTime(const PageInputs& inputs);
