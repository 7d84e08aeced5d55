// Runs vyrun as a separate process.
#include "tests/tools/vyrun_process.h"

#include <sys/wait.h>

#include <cstdlib>

VyrunOutcome RunVyrun(const TempFolder& folder, const std::string& arguments, const std::string& program) {
  // The shell splits and interprets the arguments as written, unquoted, and does the redirections.
  const std::string command = program + " " + arguments + " >" + (folder / "stdout") + " 2>" + (folder / "stderr");
  const int raw = std::system(command.c_str());
  VyrunOutcome outcome;
  // The value system returns is a wait status; the status is -1 unless the shell exited normally.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  outcome.out = ReadWholeFile(folder / "stdout");
  outcome.err = ReadWholeFile(folder / "stderr");
  return outcome;
}
