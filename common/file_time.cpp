/*
 * Compares two files' platform modification times; a file whose time cannot be read counts as
 * oldest.
 */
#include "common/file_time.h"

#include <cstdint>

#include "platform/file.h"

bool IsFileNewer(const char* a, const char* b) {
  int64_t timeA = 0;
  int64_t timeB = 0;
  if (!platform::GetFileModifiedTime(a, &timeA)) return false;
  if (!platform::GetFileModifiedTime(b, &timeB)) return true;
  return timeA > timeB;
}
