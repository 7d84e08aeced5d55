// How many processors this process may run on.
#pragma once

namespace platform {

// The processors of the process's affinity mask (taskset, cgroup cpusets), at least 1; all
// of the machine's when the mask cannot be read.
int UsableProcessorCount();

}  // namespace platform
