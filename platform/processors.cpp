/*
 * Counts the CPUs in the process's affinity mask. When that fails or is empty it uses the hardware
 * thread count, and 1 when that is unknown.
 */
#include "platform/processors.h"

#include <sched.h>

#include <thread>

namespace platform {

int UsableProcessorCount() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    int count = CPU_COUNT(&mask);
    if (count > 0) return count;
  }
  unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace platform
