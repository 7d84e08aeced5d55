// A program started as a user starts it, as a process of its own; what it prints goes to
// files of a folder of its own. A program still running when the object goes is killed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>  // the clocks: <chrono> has a "\u00b5s" without a CP936 form
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

class ChildProcess {
 public:
  // How long a wait gives a program that neither does what is awaited nor ends: a net that
  // only a hung program reaches, never a slow one (a sanitizer build on a loaded machine).
  static constexpr int kHungSeconds = 600;

  // A descriptor limit, when given, is the program's from its start, as "ulimit -n" or a
  // service manager sets it before the program runs.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               std::optional<rlimit> descriptors = std::nullopt) {
    const std::string out = output_ / "out";
    const std::string err = output_ / "err";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (descriptors) {
      // Only calls a forked child of a threaded process may make, up to the exec.
      pid_ = fork();
      if (pid_ == 0) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) _exit(127);
        close(outFd);
        close(errFd);
        if (setrlimit(RLIMIT_NOFILE, &*descriptors) != 0) _exit(127);
        execve(program.c_str(), argv.data(), environ);
        _exit(127);
      }
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (Running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string out() const { return ReadWholeFile(output_ / "out"); }
  std::string err() const { return ReadWholeFile(output_ / "err"); }

  // True once stdout holds the text; false once the program ended without printing it.
  bool WaitForOutput(const std::string& text) const {
    for (const std::function<bool()> running = WhileRunning(); running();) {
      if (out().find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return out().find(text) != std::string::npos;
  }
  // True while the program runs and the net has not run out: for the waits of its clients,
  // which end at what they wait for, at the program's end, or at the net.
  std::function<bool()> WhileRunning() const {
    const auto net = std::chrono::steady_clock::now() + std::chrono::seconds(kHungSeconds);
    return [this, net] { return Running() && std::chrono::steady_clock::now() < net; };
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The descriptors the program holds open now.
  int OpenDescriptors() const {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid_) + "/fd", error), end;
         !error && it != end; it.increment(error)) {
      ++count;
    }
    return count;
  }

  // Collects the exit status once the program has ended.
  bool Running() const {
    if (pid_ <= 0 || status_ >= 0) return false;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return false;
  }
  // The exit status, or -1 when the program has not ended within the seconds.
  int WaitWithin(int seconds) {
    for (int i = 0; i < seconds * 100 && Running(); ++i) usleep(10000);
    return status_;
  }
  // The exit status once the program has ended, or -1 when it is taken as hung.
  int WaitForEnd() {
    for (const std::function<bool()> running = WhileRunning(); running();) usleep(10000);
    return status_;
  }

 private:
  TempFolder output_;
  pid_t pid_ = -1;
  mutable std::atomic<int> status_{-1};  // collected by Running(), from any client's thread
};
