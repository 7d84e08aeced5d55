// Starting, running and stopping the worker thread.
#include "common/thread_base.h"

#include <unistd.h>

// Not <chrono>: its "\u00b5s" has no CP936 form; durations come with <condition_variable>.
#include <condition_variable>
#include <mutex>
#include <system_error>

#include "platform/library.h"
#include "platform/trace.h"

namespace {

constexpr std::chrono::milliseconds kKeepRunningWait(10);
constexpr std::chrono::milliseconds kStopWait(2000);

}  // namespace

struct ThreadBase::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopSignalled = false;
  bool inRun = false;
  bool ended = false;
  bool abandoned = false;  // the thread must not touch its object again
};

ThreadBase::~ThreadBase() { Stop(); }

ThreadBase::Handle ThreadBase::GetHandle() {
  return thread_.joinable() ? thread_.native_handle() : Handle{};
}

uint32_t ThreadBase::GetThreadId() const { return threadId_.load(std::memory_order_relaxed); }

bool ThreadBase::IsNotRunning() const { return !thread_.joinable(); }

bool ThreadBase::IsStopRequested() const { return stopFlag_.load() == 1; }

bool ThreadBase::Start() {
  if (thread_.joinable()) return false;
  state_ = std::make_shared<State>();
  stopFlag_.store(0);
  try {
    thread_ = std::thread(&ThreadBase::ThreadProc, state_, this);
  } catch (const std::system_error&) {
    state_.reset();
    return false;
  }
  return true;
}

void ThreadBase::Stop() {
  if (!thread_.joinable()) {
    state_.reset();
    return;
  }
  stopFlag_.store(1);
  std::shared_ptr<State> state = state_;
  std::unique_lock<std::mutex> lock(state->mutex);
  state->stopSignalled = true;
  state->changed.notify_all();
  bool ended = state->changed.wait_for(lock, kStopWait, [&] { return state->ended; });
  if (!ended) {
    // Only a thread inside Run can be left behind; between rounds it sees the flag
    // and ends within one keep-running wait.
    state->changed.wait(lock, [&] { return state->ended || state->inRun; });
    ended = state->ended;
    state->abandoned = !ended;
  }
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    platform::Trace("终止一个线程：%p", static_cast<void*>(this));
    // Its owner may unload the libraries whose code the thread is still running.
    platform::PinLoadedLibraries();
    thread_.detach();
  }
  state_.reset();
}

void ThreadBase::Run() {}

bool ThreadBase::KeepRunning() {
  if (stopFlag_.load() == 1) return false;
  std::shared_ptr<State> state = state_;
  if (!state) return false;
  bool signalled;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    signalled = state->changed.wait_for(lock, kKeepRunningWait, [&] { return state->stopSignalled; });
  }
  if (stopFlag_.load() == 1) return false;
  return !signalled;
}

void ThreadBase::ThreadProc(std::shared_ptr<State> state, ThreadBase* self) {
  self->threadId_.store(static_cast<uint32_t>(gettid()), std::memory_order_relaxed);
  while (self->KeepRunning()) {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->inRun = true;
      state->changed.notify_all();
    }
    self->Run();
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->abandoned) return;
    state->inRun = false;
  }
  std::lock_guard<std::mutex> lock(state->mutex);
  state->ended = true;
  state->changed.notify_all();
}
