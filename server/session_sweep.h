// The thread that deletes idle session files; it runs from the library's load to its
// unload, also while the server is stopped.
#pragma once

#include "common/thread_base.h"

class SessionCheckThread : public ThreadBase {
 public:
  ~SessionCheckThread() override { Stop(); }
  // Reads only the settings each start publishes (ReadSweepSettings); session files are
  // not kept yet, so a round has nothing to delete.
  void Run() override {}
};
