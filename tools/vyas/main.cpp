// vyas: the VYAS server host. It loads libvyws.so by name from its own folder, initialises
// the server with a root folder, starts it and waits for signals: SIGHUP empties the page
// caches, SIGINT and SIGTERM stop the server.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/vyws.h"
#include "common/xmodule.h"
#include "platform/codepage.h"
#include "server/start_trace.h"
#include "tools/class_libraries.h"
#include "tools/vyas/root_check.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vyas: %s\n", message.c_str());
  return 1;
}

// Hosts hold the root and never free it, so the library stays loaded to the end.
XModule& ServerLibrary() {
  static XModule* const library = new XModule;
  return *library;
}

vyws* LoadServer() {
  return ServerLibrary().LoadRoot<vyws>("vyws.dll", "get_vyws", reinterpret_cast<const void*>(&LoadServer));
}

// The server and its engine go on without a library they cannot load, and pages then fail
// with texts that do not name it: each is named here, found as the server finds it.
void WarnOfMissingLibraries() {
  const void* server = ServerLibrary().Export("get_vyws");
  for (const ClassLibrary& library : {kScriptLibrary, kBaseLibrary, kDbLibrary}) {
    const std::string problem = ClassLibraryProblem(library, server);
    if (!problem.empty()) std::fprintf(stderr, "vyas: warning: %s\n", problem.c_str());
  }
}

// A line on stdout that must really be written.
bool Say(const std::string& line) {
  return std::fprintf(stdout, "%s\n", line.c_str()) > 0 && std::fflush(stdout) == 0;
}

// A login shell and a service manager give programs a soft limit of 1,024 descriptors; the
// hard limit is what this one may really hold, and every connection takes one.
void RaiseDescriptorLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

// The server's trace file tells which step of a start failed, and why when it knows.
std::string StartFailure(const std::string& root, const RootCheck& check) {
  const std::string trace = LastTraceEntry(root + "/vyws_exit.log");
  if (trace.rfind(kStartFailureMark, 0) == 0) return platform::AnsiToUtf8(trace.substr(sizeof kStartFailureMark - 1));
  if (trace == "Init log...") return "cannot start the daily log";
  if (!check.address.empty()) {
    return "cannot start the server on " + check.address + " port " + std::to_string(check.port) +
           ": the address is not one of this machine's, or the port is in use or not permitted";
  }
  return "cannot start the server on port " + std::to_string(check.port) + ": the port is in use or not permitted";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr, "usage: vyas [ROOT]\n  ROOT holds VYAS.cfg and mime_types.txt (default: %s)\n",
                 VYAS_SAMPLE_ROOT);
    return 1;
  }
  char resolved[PATH_MAX];
  const char* folder = argc == 2 ? argv[1] : VYAS_SAMPLE_ROOT;
  if (realpath(folder, resolved) == nullptr) return Fail(std::string(folder) + ": " + std::strerror(errno));
  const std::string root = resolved;
  const RootCheck check = CheckRootFolder(root);
  if (!check.ok) return Fail(check.problem);
  for (const std::string& warning : check.warnings) std::fprintf(stderr, "vyas: warning: %s\n", warning.c_str());

  // Taken on this thread with sigwait: every thread started from here on (the server's own)
  // inherits the mask, so no handler ever runs inside the server.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Relative folders in VYAS.cfg (applications, sessions, logs) are read from the root.
  if (chdir(root.c_str()) != 0) return Fail(root + ": " + std::strerror(errno));
  RaiseDescriptorLimit();
  vyws* server = LoadServer();
  if (server == nullptr) return Fail("cannot load libvyws.so beside vyas");
  WarnOfMissingLibraries();
  // The server's paths are code page 936 text.
  // A standing server answers on every interface (or its bindaddress), unlike the studio's preview.
  server->Init(platform::Utf8ToAnsi(root).c_str(), 0);
  if (server->Start() != 1) {
    const std::string failure = StartFailure(root, check);
    // A start that failed at VyHttp may leave its workers running.
    server->Stop();
    return Fail(failure);
  }
  // The port really bound: the system picks one when the settings give 0 or no number.
  const bool everyInterface = check.address.empty() || check.address == "0.0.0.0";
  const std::string host = everyInterface ? "127.0.0.1" : check.address;
  // The line below names this machine's address; other machines can reach the server too.
  if (everyInterface) {
    std::fprintf(stderr,
                 "vyas: warning: listening on every interface of this machine, reachable from other machines "
                 "(bindaddress:127.0.0.1 in VYAS.cfg serves this machine only)\n");
  }
  if (!Say("VYAS server serving " + root + " at http://" + host + ":" + std::to_string(server->GetPort()) + "/")) {
    server->Stop();
    return Fail("cannot write to stdout");
  }

  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGHUP) {
      server->ClearCache();
      if (!Say("page caches emptied")) {
        server->Stop();
        return Fail("cannot write to stdout");
      }
      continue;
    }
    server->Stop();
    return Say("stopped") ? 0 : Fail("cannot write to stdout");
  }
}
