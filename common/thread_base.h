// A worker thread that repeats Run until it is stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class ThreadBase {
 public:
  using Handle = std::thread::native_handle_type;

  ThreadBase() = default;
  // Stops the thread. A derived class whose Run uses its own members stops in its own
  // destructor, before those members go.
  virtual ~ThreadBase();
  ThreadBase(const ThreadBase&) = delete;
  ThreadBase& operator=(const ThreadBase&) = delete;

  // 0 when not started or stopped.
  virtual Handle GetHandle();
  virtual uint32_t GetThreadId() const;
  virtual bool IsNotRunning() const;
  virtual bool IsStopRequested() const;
  // False when the thread could not be started, or is still running.
  virtual bool Start();
  // Waits up to 2000 ms; a thread still inside Run then is left to finish on its own
  // (Linux cannot terminate it safely), so Run must not touch the object once a stop
  // has given up on it. Every library loaded then stays loaded until the process ends.
  virtual void Stop();
  // One round of work; the base does nothing.
  virtual void Run();
  // Waits up to 10 ms for the stop event: true to go on with another round.
  virtual bool KeepRunning();

 private:
  struct State;
  static void ThreadProc(std::shared_ptr<State> state, ThreadBase* self);

  std::thread thread_;
  // The stop event and what Stop learns of the thread; the thread keeps its own share.
  std::shared_ptr<State> state_;
  std::atomic<uint32_t> threadId_{0};
  std::atomic<int32_t> stopFlag_{0};
};
