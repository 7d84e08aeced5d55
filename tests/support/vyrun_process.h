// Runs vyrun as a separate process, as a user does, and collects what it printed.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

struct VyrunOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

// stdout and stderr go through files in folder.
VyrunOutcome RunVyrun(const TempFolder& folder, const std::vector<std::string>& arguments,
                      const std::string& program = VYRUN_PATH);
