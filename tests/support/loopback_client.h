// A blocking client on 127.0.0.1 with bounded waits, a reader of responses that
// carry their length, and a free port for a server under test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace http_test {

// A port nobody listens on right now.
inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Asked each time a wait of a client runs out: true to wait once more, as for a server
// that still runs and so answers or closes within limits of its own.
using KeepWaiting = std::function<bool()>;

class LoopbackClient {
 public:
  // Every wait is for an event (bytes, a close); the time-out is only a safety net, long
  // enough for a loaded machine and a sanitizer build, and goes on while keepWaiting says
  // so. A receive buffer above 0 bounds what the server can push ahead of the reader.
  explicit LoopbackClient(int port, int timeoutMs = 60000, int receiveBuffer = 0, KeepWaiting keepWaiting = {})
      : keepWaiting_(std::move(keepWaiting)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~LoopbackClient() { Close(); }
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  bool Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && WaitOnceMore()) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads one response whose length is given by "Content-Length"; empty when the
  // connection closed or the wait ran out first.
  std::string ReadResponse() {
    size_t end;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return std::string();
    }
    size_t at = buffered_.find("Content-Length: ");
    size_t length = at != std::string::npos && at < end ? std::strtoul(buffered_.c_str() + at + 16, nullptr, 10) : 0;
    size_t total = end + 4 + length;
    while (buffered_.size() < total) {
      if (!Fill()) return std::string();
    }
    std::string response = buffered_.substr(0, total);
    buffered_.erase(0, total);
    return response;
  }

  // Reads until the server ends the stream; false when the wait ran out first.
  bool ReadToClose() {
    for (;;) {
      char chunk[65536];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n > 0) {
        buffered_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && WaitOnceMore()) continue;
      return n == 0 || errno == ECONNRESET;
    }
  }
  // What was received and not yet read as a response.
  const std::string& buffered() const { return buffered_; }

  // True when the server closed the connection (end of stream or reset) before the
  // wait ran out, with no bytes before it.
  bool ClosedByServer() {
    char byte;
    ssize_t n;
    while ((n = recv(fd_, &byte, 1, 0)) < 0 && WaitOnceMore()) {
    }
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

  // Ends the connection with a reset instead of a close.
  void Reset() {
    linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Close();
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Receives once, at most max bytes, into what ReadResponse reads from.
  bool Fill(size_t max = 65536) {
    char chunk[65536];
    ssize_t n;
    while ((n = recv(fd_, chunk, std::min(max, sizeof chunk), 0)) < 0 && WaitOnceMore()) {
    }
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<size_t>(n));
    return true;
  }

 private:
  // After a wait ran out with nothing sent or received.
  bool WaitOnceMore() const {
    const int error = errno;
    const bool again = (error == EAGAIN || error == EWOULDBLOCK) && keepWaiting_ && keepWaiting_();
    errno = error;
    return again;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buffered_;
  KeepWaiting keepWaiting_;
};

// The body of a response, after its blank line.
inline std::string BodyOf(const std::string& response) {
  size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

inline std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: t\r\n\r\n"; }

// One request on a fresh connection; empty when no answer came in time, or, with
// keepWaiting, once it stops the wait.
inline std::string Fetch(int port, const std::string& request, KeepWaiting keepWaiting = {}) {
  LoopbackClient client(port, 60000, 0, std::move(keepWaiting));
  if (!client.connected() || !client.Send(request)) return std::string();
  return client.ReadResponse();
}

inline std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

}  // namespace http_test
