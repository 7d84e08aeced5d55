// Wakes the network thread out of its epoll wait: an eventfd that workers and the
// listener ring. Shared, so that a worker abandoned at stop can still ring it safely.
#pragma once

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int GetFd() const { return fd_; }
  void Ring();
  // Takes the rings so far.
  void Clear();

 private:
  int fd_;
};
