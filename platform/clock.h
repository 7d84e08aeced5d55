// The tick count and sleeping.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock, wrapping at 32 bits like the system tick count:
// compare two counts by their unsigned difference.
uint32_t TickCount();
// The same clock without the wrap, for deadlines that cross libraries.
int64_t MonotonicMs();
void SleepMs(uint32_t milliseconds);

}  // namespace platform
