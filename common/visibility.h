// Types that cross library boundaries keep default visibility, so that a pointer
// thrown in one library is caught by type in another.
#pragma once

#define VY_SHARED __attribute__((visibility("default")))
#define VY_EXPORT extern "C" __attribute__((visibility("default")))
