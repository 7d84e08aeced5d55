// vyas as a user runs it: a process of its own, its output in files of a folder of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace server_test {

class VyasProcess : public ChildProcess {
 public:
  explicit VyasProcess(const std::vector<std::string>& arguments) : ChildProcess(VYAS_PATH, arguments) {}

  // The exit status, or -1 when it did not end within 10 s.
  int Wait() { return WaitWithin(10); }
};

}  // namespace server_test
