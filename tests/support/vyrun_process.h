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

// Where the program's standard output goes.
enum class VyrunStdout {
  kFile,             // a file in the folder, read back into out
  kFullDisk,         // /dev/full: every write fails for want of space
  kClosed,           // no descriptor at all
  kPipeWithoutReader,  // a pipe whose reading end is closed before the program starts
};

// stdout (unless told otherwise) and stderr go through files in folder.
VyrunOutcome RunVyrun(const TempFolder& folder, const std::vector<std::string>& arguments,
                      const std::string& program = VYRUN_PATH, VyrunStdout output = VyrunStdout::kFile);
