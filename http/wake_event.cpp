#include "http/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

WakeEvent::WakeEvent() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() {
  if (fd_ >= 0) close(fd_);
}

void WakeEvent::Ring() {
  uint64_t one = 1;
  // A full counter already wakes the reader; nothing else can go wrong worth reporting.
  [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
}

void WakeEvent::Clear() {
  uint64_t count;
  [[maybe_unused]] ssize_t n = read(fd_, &count, sizeof count);
}
