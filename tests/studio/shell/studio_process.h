// VyStudio started as a program of its own, as a user starts it, on the same display; what
// it prints goes to files of a folder of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

class StudioProcess : public ChildProcess {
 public:
  using ChildProcess::ChildProcess;

  // The exit status, or -1 when the program has not ended within 60 s (a sanitizer build's
  // exit includes its leak check, on a loaded machine).
  int Wait() { return WaitWithin(60); }
};
