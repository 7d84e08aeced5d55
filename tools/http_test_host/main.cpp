// A server for tests and benchmarks: VyHttp with one "*" handler that answers every
// request with the 13 bytes "Hello, world!", except "/big?n=N" (N bytes). Prints "port N"
// once it listens and runs until SIGINT or SIGTERM.
//   vyhttp_test_host [--port N] [--address A] [--workers N] [--request-budget BYTES]
//                    [--response-budget BYTES] [--server-response-budget BYTES] [--idle-timeout MS]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "http/http_root.h"

namespace {

int32_t AnyPath(vyhttp_request*, const char* path, char* filePath) {
  std::snprintf(filePath, kVyhttpFilePathSize, "%s", path);
  return 0;
}

int32_t Answer(vyhttp_request* request, const std::string& body) {
  vyhttp_key_value* headers = request->GetResponseHeaders();
  headers->Set("Content-Type", "text/plain");
  headers->Set("Content-Length", std::to_string(body.size()).c_str());
  request->GetBody()->Append(body.data(), static_cast<int32_t>(body.size()));
  return 0;
}

int32_t Hello(vyhttp_request* request) {
  const char* path = request->GetPath();
  if (std::strcmp(path, "/big") == 0) {
    const char* n = request->GetQueryParams()->Get("n");
    return Answer(request, std::string(n != nullptr ? std::strtoul(n, nullptr, 10) : 0, 'b'));
  }
  return Answer(request, "Hello, world!");
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  HttpLimits limits;
  limits.listenAddress = "127.0.0.1";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--port") == 0) {
      port = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--address") == 0) {
      limits.listenAddress = argv[i + 1];
    } else if (std::strcmp(argv[i], "--workers") == 0) {
      limits.workerCount = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--request-budget") == 0) {
      limits.requestBudgetBytes = std::atoll(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--response-budget") == 0) {
      limits.responseBudgetBytes = std::atoll(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--server-response-budget") == 0) {
      limits.serverResponseBudgetBytes = std::atoll(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--idle-timeout") == 0) {
      limits.idleTimeoutMs = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before any thread starts, so only sigwait below receives them.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  static CHttp server;
  server.SetPathConverter(AnyPath);
  server.AddFileHandler("*", Hello);
  server.SetLimits(limits);
  if (server.Start(nullptr, port) != 0) {
    std::fprintf(stderr, "cannot listen on port %d\n", port);
    return 1;
  }
  if (std::printf("port %d\n", server.GetPort()) < 0 || std::fflush(stdout) != 0) return 1;
  int signal = 0;
  sigwait(&stopSignals, &signal);
  server.Stop();
  return 0;
}
