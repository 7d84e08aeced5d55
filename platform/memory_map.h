// Anonymous memory mappings (in place of page-file-backed file mappings) and the array
// allocation of the memory blocks; tests can make either fail.
#pragma once

#include <cstddef>

namespace platform {

// Zero-filled read-write pages; null when the system refuses or the size is 0.
void* MapAnonymous(size_t size);
void UnmapAnonymous(void* data, size_t size);

// Array allocation that answers null instead of throwing.
char* AllocateBytes(size_t size);
void FreeBytes(char* data);

namespace testing {
// While set, every AllocateBytes (or MapAnonymous) of any thread fails.
void FailHeapAllocations(bool fail);
void FailMappings(bool fail);
}  // namespace testing

}  // namespace platform
