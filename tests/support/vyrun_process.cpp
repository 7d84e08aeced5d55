// Runs vyrun as a separate process.
#include "tests/support/vyrun_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets up descriptor 1 as asked; returns the pipe end the parent closes after the spawn.
int DirectOutput(posix_spawn_file_actions_t& actions, VyrunStdout output, const std::string& file) {
  // Each case sets up descriptor 1 in the child only; just the pipe case leaves the parent a
  // descriptor to close.
  switch (output) {
    case VyrunStdout::kFile:
      posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      return -1;
    case VyrunStdout::kFullDisk:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      return -1;
    case VyrunStdout::kClosed:
      posix_spawn_file_actions_addclose(&actions, 1);
      return -1;
    case VyrunStdout::kPipeWithoutReader: {
      int ends[2];
      // O_CLOEXEC keeps the parent's write end from reaching the child under its own number; the
      // dup2 action copies it onto 1 without the flag. If the pipe cannot be made, stdout is
      // simply inherited.
      if (pipe2(ends, O_CLOEXEC) != 0) return -1;
      // With the read end closed before the spawn, the child's first write to stdout finds no
      // reader.
      close(ends[0]);
      posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
      return ends[1];
    }
  }
  // Reached only for a value outside the enum; stdout is then inherited.
  return -1;
}

}  // namespace

VyrunOutcome RunVyrun(const TempFolder& folder, const std::vector<std::string>& arguments,
                      const std::string& program, VyrunStdout output) {
  const std::string out = folder / "stdout", err = folder / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int parentEnd = DirectOutput(actions, output, out);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The program meets a broken pipe as a user's shell would start it: SIGPIPE not ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // SIGPIPE goes back to its default action in the child even if this test process ignores it.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  VyrunOutcome outcome;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The write end must stay open until the spawn has duplicated it; after that, the child holds
  // the only copy.
  if (parentEnd >= 0) close(parentEnd);
  int raw = 0;
  // A failed spawn or wait leaves status -1 with empty out and err.
  if (spawned != 0 || waitpid(pid, &raw, 0) != pid) return outcome;
  // A child killed by a signal also reports -1.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Only kFile sends stdout to a file, so out stays empty in the other modes.
  if (output == VyrunStdout::kFile) outcome.out = ReadWholeFile(out);
  outcome.err = ReadWholeFile(err);
  return outcome;
}
