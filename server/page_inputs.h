// The files a compiled page was made from, each with the modification time it had when it
// was read, so that a change to any of them shows with one stat of each.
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
};

using PageInputs = std::vector<PageInput>;

int64_t InputTimeOf(const std::string& path);
// Every file still has the time it was read with (or is still absent).
bool InputsUnchanged(const PageInputs& inputs);
// Every file exists and was last changed before the time (a compiled file's), so what was
// compiled then holds all of it. An equal time counts as a change: file times advance in
// ticks of the clock, and a write in the tick of the compile may have come after it.
bool InputsOlderThan(const PageInputs& inputs, int64_t time);
