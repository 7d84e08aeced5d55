// The server as hosts run it: libvyws.so loaded by path (its siblings beside it), a root
// folder with one application on a free loopback port, and a client of that port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/contracts/vyws.h"
#include "common/xmodule.h"
#include "tests/server/root_folder.h"
#include "tests/support/loopback_client.h"

namespace server_test {

// Loaded on first use and unloaded when the tests end, so that the server's own threads
// (the session sweep runs while the library is loaded) are gone by then.
vyws* Server();

using http_test::Fetch;
using http_test::FreePort;
using http_test::StatusLine;

// A listener on every address of the port, as another program would hold it.
class BusyPort {
 public:
  explicit BusyPort(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    listening_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 1) == 0;
  }
  ~BusyPort() { Release(); }
  BusyPort(const BusyPort&) = delete;
  BusyPort& operator=(const BusyPort&) = delete;

  bool listening() const { return listening_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool listening_ = false;
};

// The unnamed application serves "www" with html, css, png and txt files.
class LiveRoot : public RootFolder {
 public:
  explicit LiveRoot(const std::string& serverKeys = "") : port_(FreePort()) {
    WriteConfig("config {\n server { port:" + std::to_string(port_) + " " + serverKeys + " }\n" +
                " vd { path:" + (*this / "www") + " files { 1:html 2:css 3:png 4:txt } defaultfiles { 1:index.html } }\n" +
                " vd { name:shop path:" + (*this / "shop") + " files { 1:html } }\n}\n");
    Write("www/index.html", "<p>home</p>");
  }
  int port() const { return port_; }

 private:
  int port_;
};

// The answers that were not 200 with the body expected, the targets (and bodies) sent
// pipelined on one connection in rounds of a hundred; with keepWaiting, each answer is
// awaited for as long as it says.
inline int WrongAnswers(int port, const std::vector<std::pair<std::string, std::string>>& targets,
                        http_test::KeepWaiting keepWaiting = {}) {
  http_test::LoopbackClient client(port, 60000, 0, std::move(keepWaiting));
  if (!client.connected()) return static_cast<int>(targets.size());
  int wrong = 0;
  constexpr size_t kRound = 100;
  for (size_t start = 0; start < targets.size(); start += kRound) {
    const size_t end = std::min(targets.size(), start + kRound);
    std::string requests;
    for (size_t i = start; i < end; ++i) requests += http_test::Get(targets[i].first);
    if (!client.Send(requests)) return wrong + static_cast<int>(targets.size() - start);
    for (size_t i = start; i < end; ++i) {
      const std::string answer = client.ReadResponse();
      if (StatusLine(answer) != "HTTP/1.1 200 OK" || http_test::BodyOf(answer) != targets[i].second) ++wrong;
    }
  }
  return wrong;
}

// A header's value, or empty.
inline std::string HeaderOf(const std::string& response, const std::string& name) {
  const std::string key = "\r\n" + name + ": ";
  const size_t at = response.find(key);
  const size_t end = response.find("\r\n\r\n");
  if (at == std::string::npos || at > end) return std::string();
  const size_t start = at + key.size();
  return response.substr(start, response.find("\r\n", start) - start);
}

}  // namespace server_test
