// Counting what one thread takes from the heap, so that a running page can be held to a
// bound on all it makes, whatever kind of memory that is. Every program of the system
// carries the counter (platform/program/allocation_counter.cpp): it sees each block the
// process allocates or frees, in every library, and charges the meter bound on the thread
// that does it. Reading the meter is left to the code that bound it.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

struct AllocationMeter {
  // Bytes of heap blocks the thread took less those it gave back while the meter was bound.
  int64_t used = 0;
  // The counter marks the meter exceeded once `used` passes it.
  int64_t limit = INT64_MAX;
  bool exceeded = false;
  // Set by the code that bound the meter, for the counter to act on at once when the
  // limit passes: a word that the bound code's calls compare with and that the counter
  // sets to 0, and a process-wide count of runs to stop that its loops poll, raised once.
  std::atomic<int32_t>* gate = nullptr;
  std::atomic<int32_t>* stops = nullptr;
  bool stopCounted = false;
};

// The program's counter charges meter (null: none) for this thread's blocks from now on;
// gives back the meter it charged before. In a program without the counter nothing is
// charged.
AllocationMeter* BindAllocationMeter(AllocationMeter* meter);

}  // namespace platform
