// Comparing the modification times of two files.
#pragma once

// True when a was modified later than b, in whole seconds. A file that cannot be examined
// counts as the oldest: a missing b makes any existing a newer, a missing a is never newer.
bool IsFileNewer(const char* a, const char* b);
