// A MariaDB server of one test's own, made by scripts/db-server.sh in a folder of its own, so
// that the test may freeze it (SIGSTOP) or change its global settings without touching the
// server the other tests share.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace test_support {

class OwnDatabaseServer {
 public:
  OwnDatabaseServer()
      : shell_("/bin/bash", {"-c", "source \"$1\" && db_server_start \"$2\" && wait \"$db_server_pid\"", "db-server",
                             DB_SERVER_SCRIPT, folder_ / "db"}) {
    // Making the data folder takes a few seconds, more on a loaded machine.
    const std::string mark = "db-server: mariadbd ";
    for (int i = 0; i < 1200 && shell_.Running(); ++i) {
      const std::string out = shell_.out();
      const size_t at = out.find(mark);
      const size_t colon = out.find("127.0.0.1:", at);
      if (at != std::string::npos && colon != std::string::npos && out.find('\n', colon) != std::string::npos) {
        pid_ = std::atoi(out.c_str() + at + mark.size());
        port_ = std::atoi(out.c_str() + colon + 10);
        return;
      }
      usleep(100000);
    }
  }
  // The script's trap stops the server when its shell ends.
  ~OwnDatabaseServer() {
    Thaw();
    shell_.Signal(SIGTERM);
    shell_.WaitWithin(30);
  }
  OwnDatabaseServer(const OwnDatabaseServer&) = delete;
  OwnDatabaseServer& operator=(const OwnDatabaseServer&) = delete;

  bool running() const { return pid_ > 0; }
  std::string log() const { return shell_.err() + shell_.out(); }
  // The account scripts/db-server.sh makes, with every right.
  static constexpr const char* kHost = "127.0.0.1";
  static constexpr const char* kUser = "vytest";
  static constexpr const char* kPassword = "vy-test-secret";
  int port() const { return port_; }
  void Freeze() const { kill(pid_, SIGSTOP); }
  void Thaw() const {
    if (pid_ > 0) kill(pid_, SIGCONT);
  }

 private:
  TempFolder folder_;
  ChildProcess shell_;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace test_support
