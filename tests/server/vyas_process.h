// vyas as a user runs it: a process of its own, its output in files of a folder of its own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/server/root_folder.h"

namespace server_test {

class VyasProcess {
 public:
  explicit VyasProcess(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (output_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (output_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(VYAS_PATH)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VYAS_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~VyasProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  VyasProcess(const VyasProcess&) = delete;
  VyasProcess& operator=(const VyasProcess&) = delete;

  pid_t pid() const { return pid_; }
  std::string out() const { return ReadWholeFile(output_ / "out"); }
  std::string err() const { return ReadWholeFile(output_ / "err"); }

  // True once stdout holds the text, within 10 s.
  bool WaitForOutput(const std::string& text) const {
    for (int i = 0; i < 1000; ++i) {
      if (out().find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }
  void Signal(int signal) const { kill(pid_, signal); }
  // The exit status, or -1 when it did not end within 10 s.
  int Wait() {
    for (int i = 0; i < 1000 && status_ < 0; ++i) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      usleep(10000);
    }
    return status_;
  }

 private:
  TempFolder output_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace server_test
