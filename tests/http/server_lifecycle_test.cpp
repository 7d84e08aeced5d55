// Starting and stopping the server: ports in use, handlers that do not return, repeated
// runs, the library's root, and a process short of descriptors.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/xmodule.h"
#include "platform/trace.h"
#include "http_test_access.h"
#include "host_process.h"
#include "test_server.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::LoopbackClient;
using http_test::ServerTest;

// A port bound by a socket of the test; released with the object.
class TakenPort {
 public:
  TakenPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 1);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~TakenPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_;
};

bool PortIsFree(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return free;
}

std::vector<std::string>& TraceLines() {
  static std::vector<std::string> lines;
  return lines;
}

class TraceCapture {
 public:
  TraceCapture() {
    TraceLines().clear();
    platform::SetTraceSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      TraceLines().push_back(line);
    });
  }
  ~TraceCapture() { platform::SetTraceSink(nullptr); }
  bool Saw(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& line : TraceLines()) {
      if (line.rfind(text, 0) == 0) return true;
    }
    return false;
  }

 private:
  std::mutex mutex_;
};

TEST_F(ServerTest, PortInUseFailsAndStopsWhatItStarted) {
  TraceCapture traces;
  TakenPort taken;
  HttpLimits limits = http_test::LoopbackLimits();
  server_.SetLimits(limits);
  EXPECT_EQ(server_.Start(nullptr, taken.port()), 1);
  EXPECT_TRUE(traces.Saw("===========bind listen socket failed!!!!!"));
  EXPECT_FALSE(HttpTestAccess::IsRunning(server_));
  EXPECT_EQ(HttpTestAccess::WorkerCount(server_), 0u);
  // A later start on a free port runs one pool and one network thread.
  StartServer(limits);
  EXPECT_EQ(HttpTestAccess::WorkerCount(server_), 4u);
  EXPECT_EQ(server_.Start(nullptr, 0), 1);  // refused while running
  EXPECT_EQ(HttpTestAccess::WorkerCount(server_), 4u);
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Send(Get("/up")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/up");
}

// Pinned to one processor (taskset), the default pool and network threads are sized for
// one, not for the machine.
TEST_F(ServerTest, DefaultPoolIsSizedFromTheProcessorsTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  HttpLimits limits = http_test::LoopbackLimits();
  limits.workerCount = 0;
  limits.networkThreadCount = 0;
  StartServer(limits);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(HttpTestAccess::WorkerCount(server_), 4u);
  EXPECT_EQ(HttpTestAccess::ConnectionsPerThread(server_).size(), 1u) << "one network thread";
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Send(Get("/one")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/one");
}

TEST_F(ServerTest, StopAbandonsAStuckHandlerAndFreesThePort) {
  TraceCapture traces;
  HttpLimits limits = http_test::LoopbackLimits();
  limits.workerCount = 1;
  limits.stopWaitMs = 200;
  StartServer(limits);
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Send(Get("/gate")));
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  auto before = std::chrono::steady_clock::now();
  server_.Stop();
  auto took = std::chrono::steady_clock::now() - before;
  // Stop waits its time for the handler, then gives up on it: the handler still waits at the
  // gate when Stop returns.
  EXPECT_GE(took, std::chrono::milliseconds(200));
  EXPECT_EQ(http_test::GateWaiting(), 1);
  EXPECT_TRUE(traces.Saw("终止一个线程："));
  EXPECT_TRUE(PortIsFree(port_));
  EXPECT_TRUE(client.ClosedByServer());
  // The abandoned worker finishes its request on its own; a new run is unaffected.
  http_test::OpenGate();
  ASSERT_TRUE(http_test::WaitForGateWaiting(0));
  StartServer(limits);
  LoopbackClient next(port_);
  ASSERT_TRUE(next.Send(Get("/next")));
  EXPECT_EQ(BodyOf(next.ReadResponse()), "/next");
}

TEST_F(ServerTest, StartAndStopTwentyTimes) {
  HttpLimits limits = http_test::LoopbackLimits();
  limits.workerCount = 2;
  for (int i = 0; i < 20; ++i) {
    StartServer(limits);
    LoopbackClient client(port_);
    ASSERT_TRUE(client.Send(Get("/run" + std::to_string(i))));
    ASSERT_EQ(BodyOf(client.ReadResponse()), "/run" + std::to_string(i));
    server_.Stop();
    ASSERT_TRUE(PortIsFree(port_));
  }
}

// A stop closes the listener first, then answers every request a worker took, running or
// queued at the worker, with "Connection: close"; a request not handed out, or sent after
// the stop, never runs: it is not read, or, begun before the stop, gets 503. An idle
// connection closes at once.
TEST_F(ServerTest, StopAnswersWhatTheWorkersTookAndRunsNothingElse) {
  HttpLimits limits = http_test::LoopbackLimits();
  limits.workerCount = 1;
  // One thread owns every connection, so the idle one's close shows the stop reached them all.
  limits.networkThreadCount = 1;
  limits.maxRunningPerConnection = 1;
  StartServer(limits);
  LoopbackClient idle(port_);
  ASSERT_TRUE(idle.Send(Get("/idle")));
  ASSERT_EQ(BodyOf(idle.ReadResponse()), "/idle");
  LoopbackClient taken(port_);
  // The gate runs; the next request waits on its connection, not handed out.
  ASSERT_TRUE(taken.Send(Get("/gate") + Get("/waiting")));
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  LoopbackClient queued(port_);
  ASSERT_TRUE(queued.Send(Get("/queued")));
  ASSERT_TRUE(http_test::WaitFor([&] { return HttpTestAccess::PendingJobs(server_) == 2; }));
  LoopbackClient halfway(port_);
  ASSERT_TRUE(halfway.Send("GET /halfway HTTP/1.1\r\nHost: t\r\n"));

  std::thread stopping([&] { server_.Stop(); });
  EXPECT_TRUE(idle.ClosedByServer());
  EXPECT_FALSE(LoopbackClient(port_).connected()) << "nothing is accepted once the stop began";
  ASSERT_TRUE(taken.Send(Get("/late")));
  http_test::OpenGate();
  struct Expected {
    LoopbackClient* client;
    const char* statusLine;
    const char* body;
  };
  const Expected answers[] = {{&taken, "HTTP/1.1 200 OK", "/gate"},
                              {&queued, "HTTP/1.1 200 OK", "/queued"},
                              {&halfway, "HTTP/1.1 503 Service Unavailable", ""}};
  for (const Expected& expected : answers) {
    const std::string response = expected.client->ReadResponse();
    EXPECT_EQ(http_test::StatusLine(response), expected.statusLine) << response;
    EXPECT_EQ(BodyOf(response), expected.body);
    EXPECT_NE(response.find("\r\nConnection: close\r\n"), std::string::npos) << response;
    EXPECT_TRUE(expected.client->ClosedByServer()) << expected.body << ": nothing after it; /waiting and /late never ran";
  }
  stopping.join();
  EXPECT_TRUE(PortIsFree(port_));
}

// With an idle time, a stop keeps each kept-alive connection for a request its client may be
// sending as the stop begins: the request runs and is answered as the connection's last,
// on a connection idle since before the stop as on one just used. The stop ends once they
// are all closed, long before the idle time.
TEST_F(ServerTest, StopWithAnIdleTimeAnswersTheNextRequestOfEachKeptAliveConnection) {
  HttpLimits limits = http_test::LoopbackLimits();
  limits.networkThreadCount = 1;
  limits.stopIdleMs = 120000;
  StartServer(limits);
  LoopbackClient idle(port_);
  LoopbackClient used(port_);
  ASSERT_TRUE(used.Send(Get("/before")));
  ASSERT_EQ(BodyOf(used.ReadResponse()), "/before");
  LoopbackClient running(port_);
  ASSERT_TRUE(running.Send(Get("/gate")));
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));

  std::thread stopping([&] { server_.Stop(); });
  ASSERT_TRUE(http_test::WaitFor([&] { return PortIsFree(port_); })) << "the listener closes first";
  for (LoopbackClient* client : {&used, &idle}) {
    ASSERT_TRUE(client->Send(Get("/after") + Get("/behind")));
    const std::string response = client->ReadResponse();
    EXPECT_EQ(BodyOf(response), "/after");
    EXPECT_NE(response.find("\r\nConnection: close\r\n"), std::string::npos) << response;
    EXPECT_TRUE(client->ClosedByServer()) << "/behind is not read";
  }
  http_test::OpenGate();
  const std::string gate = running.ReadResponse();
  EXPECT_EQ(BodyOf(gate), "/gate");
  EXPECT_NE(gate.find("\r\nConnection: close\r\n"), std::string::npos) << gate;
  EXPECT_TRUE(running.ClosedByServer());
  stopping.join();
}

TEST(VyhttpLibrary, RootComesFromTheOnlyExport) {
  // Kept loaded to the end, as hosts keep it: the library's trace sink is never freed.
  static XModule* module = new XModule;
  vyhttp* root = module->LoadRoot<vyhttp>(VYHTTP_LIBRARY_PATH, "get_vyhttp", nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(module->GetRoot<vyhttp>("get_vyhttp"), root);
  EXPECT_EQ(module->Export("_Z10VyhttpRootv"), nullptr);
  root->SetPathConverter(http_test::AcceptAnyPath);
  root->AddFileHandler("*", http_test::ServeTestPath);
  // A taken port fails without leaving threads behind; the library can go.
  TakenPort taken;
  EXPECT_EQ(root->Start("unused", taken.port()), 1);
  root->Stop();
}

TEST(VyhttpHost, OutOfDescriptorsPausesAcceptingWithoutSpinning) {
#if defined(__SANITIZE_ADDRESS__)
  // UBSan probes memory through a pipe: without descriptors its checks report false faults.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  http_test::HostProcess host({"--workers", "2"}, 24);
  ASSERT_GT(host.port(), 0);
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 40; ++i) clients.push_back(std::make_unique<LoopbackClient>(host.port(), 3000));
  ASSERT_TRUE(clients[0]->Send(Get("/first")));
  EXPECT_EQ(BodyOf(clients[0]->ReadResponse()), "Hello, world!");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long before = host.CpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long used = host.CpuTicks() - before;
  // A listener retrying at once would take a whole core (about 100 ticks a second).
  EXPECT_LT(used, 30);
  clients.clear();
  LoopbackClient late(host.port());
  ASSERT_TRUE(late.Send(Get("/late")));
  EXPECT_EQ(BodyOf(late.ReadResponse()), "Hello, world!");
}

}  // namespace
