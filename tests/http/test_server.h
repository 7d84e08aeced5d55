// A server on 127.0.0.1 (any free port) whose "*" handler acts on the path:
//   /slow?ms=N   answers after N ms       /big?n=N    a body of N bytes
//   /throw       throws an error object   /gate       waits until the gate opens
//   /form        answers the form's "a" value           /tid        the worker's thread id
//   /tidgate     the thread id, after the gate opens     /closing    says "Connection: close"
//   anything else: the path
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "common/script_exception.h"
#include "http/http_root.h"
#include "tests/support/loopback_client.h"

namespace http_test {

struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  // Signalled whenever a handler arrives at the gate or leaves it.
  std::condition_variable moved;
  bool open = false;
  int waiting = 0;
};

inline Gate& TheGate() {
  static Gate gate;
  return gate;
}

inline void OpenGate() {
  std::lock_guard<std::mutex> lock(TheGate().mutex);
  TheGate().open = true;
  TheGate().opened.notify_all();
}

inline int GateWaiting() {
  std::lock_guard<std::mutex> lock(TheGate().mutex);
  return TheGate().waiting;
}

// Waits until n handlers wait at the gate; false only when the safety net runs out.
inline bool WaitForGateWaiting(int n) {
  Gate& gate = TheGate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  return gate.moved.wait_for(lock, std::chrono::seconds(60), [&] { return gate.waiting == n; });
}

// Polls the condition every millisecond; false only when the safety net of 60 s runs out.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 60000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// Holds the calling handler until the gate opens, counted among those waiting meanwhile.
inline void WaitAtGate() {
  Gate& gate = TheGate();
  std::unique_lock<std::mutex> lock(gate.mutex);
  ++gate.waiting;
  gate.moved.notify_all();
  gate.opened.wait_for(lock, std::chrono::seconds(60), [&] { return gate.open; });
  --gate.waiting;
  gate.moved.notify_all();
}

inline char BigByte(size_t i) { return static_cast<char>('a' + i % 23); }

inline int32_t Answer(vyhttp_request* request, const std::string& body) {
  request->GetResponseHeaders()->Set("Content-Length", std::to_string(body.size()).c_str());
  request->GetBody()->Append(body.data(), static_cast<int32_t>(body.size()));
  return 0;
}

inline int32_t ServeTestPath(vyhttp_request* request) {
  std::string path = request->GetPath();
  vyhttp_key_value* query = request->GetQueryParams();
  if (path == "/slow") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(query->Get("ms"))));
  } else if (path == "/big") {
    size_t n = std::strtoul(query->Get("n"), nullptr, 10);
    std::string body(n, ' ');
    for (size_t i = 0; i < n; ++i) body[i] = BigByte(i);
    return Answer(request, body);
  } else if (path == "/throw") {
    ThrowError("handler broke");
  } else if (path == "/gate" || path == "/tidgate") {
    WaitAtGate();
  }
  if (path.rfind("/tid", 0) == 0) {
    return Answer(request, std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())));
  } else if (path == "/closing") {
    request->GetResponseHeaders()->Set("Connection", "close");
  } else if (path == "/form") {
    const char* a = request->GetFormParams()->Get("a");
    return Answer(request, a != nullptr ? a : "(none)");
  }
  return Answer(request, path);
}

inline int32_t AcceptAnyPath(vyhttp_request*, const char* path, char* filePath) {
  std::string(path).copy(filePath, kVyhttpFilePathSize - 1);
  return 0;
}

inline HttpLimits LoopbackLimits() {
  HttpLimits limits;
  limits.listenAddress = "127.0.0.1";
  limits.workerCount = 4;
  return limits;
}

// A running server per test.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheGate().open = false;
    server_.SetPathConverter(AcceptAnyPath);
    server_.AddFileHandler("*", ServeTestPath);
  }
  void TearDown() override {
    OpenGate();
    server_.Stop();
  }
  // Starts on a free port with the limits.
  void StartServer(const HttpLimits& limits = LoopbackLimits()) {
    server_.SetLimits(limits);
    ASSERT_EQ(server_.Start(nullptr, 0), 0);
    port_ = server_.GetPort();
  }

  CHttp server_;
  int port_ = 0;
};

}  // namespace http_test
