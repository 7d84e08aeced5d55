#include "common/run_stop.h"

namespace run_stop {

namespace {

const std::atomic<int32_t> kNone{0};

void Nothing() {}

}  // namespace

namespace detail {
std::atomic<const std::atomic<int32_t>*> g_stops{&kNone};
std::atomic<void (*)()> g_end{&Nothing};
}  // namespace detail

void Link(const RunStopLink& link) {
  if (link.stops == nullptr || link.endIfStopped == nullptr) {
    detail::g_stops.store(&kNone, std::memory_order_relaxed);
    detail::g_end.store(&Nothing, std::memory_order_relaxed);
    return;
  }
  // The check first: a loop that sees the count may call it at once.
  detail::g_end.store(link.endIfStopped, std::memory_order_relaxed);
  detail::g_stops.store(link.stops, std::memory_order_relaxed);
}

}  // namespace run_stop
