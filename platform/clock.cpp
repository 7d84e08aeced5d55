/*
 * Reads CLOCK_MONOTONIC in milliseconds, gives it cut to 32 bits as the tick count, and sleeps for
 * a set time.
 */
#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace platform {

uint32_t TickCount() { return static_cast<uint32_t>(MonotonicMs()); }

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SleepMs(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  // nanosleep writes the unslept rest back into left, so a signal only shortens the wait by what
  // already passed.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
