// vyas as a user runs it: a process of its own, its output in files of a folder of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback_client.h"

namespace server_test {

class VyasProcess : public ChildProcess {
 public:
  explicit VyasProcess(const std::vector<std::string>& arguments, std::optional<rlimit> descriptors = std::nullopt)
      : ChildProcess(VYAS_PATH, arguments, descriptors) {}

  // The exit status once vyas has ended (a stop ends it within stopidle + pagetimeout + 2 s
  // by its own clock, and the sanitizers' checks at exit), or -1 when it is taken as hung.
  int Wait() { return WaitForEnd(); }

  // One request on a fresh connection, its answer awaited for as long as vyas runs: its own
  // limits (pagetimeout, pagememory) end every page.
  std::string Fetch(int port, const std::string& request) const {
    return http_test::Fetch(port, request, WhileRunning());
  }
};

}  // namespace server_test
