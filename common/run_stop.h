// Long loops in native code stop for the run they serve as the engine's own loops do. The
// engine keeps a count of the runs of the process that are to stop (past their time limit or
// their memory bound); its loops poll it at every turn, and so does a native loop here, over
// its arguments or a container, through this library's link to the engine. While the count
// is not 0, the engine's check ends the run on this thread when it is one of those runs.
// The engine links the libraries it loads; a host links its own from the engine's root.
#pragma once

#include <atomic>
#include <cstdint>

struct RunStopLink {
  const std::atomic<int32_t>* stops = nullptr;
  // Throws the error of the run on this thread when that run is to stop; else returns.
  void (*endIfStopped)() = nullptr;
};

namespace run_stop {

namespace detail {
// Unlinked, the count reads 0: nothing stops.
extern std::atomic<const std::atomic<int32_t>*> g_stops;
extern std::atomic<void (*)()> g_end;
}  // namespace detail

// This library's loops answer to the link from now on; an empty link unlinks them, before
// the engine goes.
void Link(const RunStopLink& link);

// Where a native loop turns: two loads while no run of the process is to stop.
inline void Turn() {
  if (detail::g_stops.load(std::memory_order_relaxed)->load(std::memory_order_relaxed) != 0) [[unlikely]] {
    detail::g_end.load(std::memory_order_relaxed)();
  }
}

}  // namespace run_stop
