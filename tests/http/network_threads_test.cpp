// Several network threads: connections handed out in turn, each answered in request order
// while the others run at once; one connection limit for the whole server; a stop that
// closes the connections of every thread.
#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "http_test_access.h"
#include "test_server.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::LoopbackClient;
using http_test::ServerTest;

HttpLimits ThreadedLimits(int32_t threads) {
  HttpLimits limits = http_test::LoopbackLimits();
  limits.networkThreadCount = threads;
  return limits;
}

// Each connection answered once, so that its network thread surely owns it.
std::vector<std::unique_ptr<LoopbackClient>> Connect(int port, int count) {
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<LoopbackClient>(port));
    EXPECT_TRUE(clients.back()->Send(Get("/hello")));
    EXPECT_EQ(BodyOf(clients.back()->ReadResponse()), "/hello");
  }
  return clients;
}

TEST_F(ServerTest, PipelinedBurstsOnManyConnectionsAcrossThreadsComeBackInOrder) {
  StartServer(ThreadedLimits(4));
  auto clients = Connect(port_, 32);
  EXPECT_EQ(HttpTestAccess::ConnectionsPerThread(server_), (std::vector<int32_t>{8, 8, 8, 8}))
      << "handed out in turn";
  // Every connection sends its burst at once, from threads of its own, and reads it back.
  constexpr int kBurst = 60;
  std::vector<std::thread> senders;
  std::vector<int> inOrder(clients.size(), 0);
  for (size_t c = 0; c < clients.size(); ++c) {
    senders.emplace_back([&, c] {
      std::string burst;
      for (int r = 0; r < kBurst; ++r) {
        // Some answers take longer, so later ones finish first and must wait their turn.
        burst += Get(r % 7 == 3 ? "/slow?ms=5" : "/c" + std::to_string(c) + "r" + std::to_string(r));
      }
      if (!clients[c]->Send(burst)) return;
      for (int r = 0; r < kBurst; ++r) {
        const std::string expected = r % 7 == 3 ? "/slow" : "/c" + std::to_string(c) + "r" + std::to_string(r);
        if (BodyOf(clients[c]->ReadResponse()) != expected) return;
        ++inOrder[c];
      }
    });
  }
  for (std::thread& sender : senders) sender.join();
  for (size_t c = 0; c < clients.size(); ++c) EXPECT_EQ(inOrder[c], kBurst) << "connection " << c;
}

TEST_F(ServerTest, ConnectionLimitHoldsOverAllThreads) {
  HttpLimits limits = ThreadedLimits(3);
  limits.maxConnections = 6;
  StartServer(limits);
  auto clients = Connect(port_, 6);
  EXPECT_EQ(HttpTestAccess::ConnectionsPerThread(server_), (std::vector<int32_t>{2, 2, 2}));
  // The kernel completes the seventh connection, but the server does not take it while six
  // are open, though each thread on its own holds only two.
  LoopbackClient seventh(port_);
  ASSERT_TRUE(seventh.Send(Get("/seventh")));
  pollfd answer{seventh.fd(), POLLIN, 0};
  EXPECT_EQ(poll(&answer, 1, 300), 0) << "answered past the limit";
  clients[4].reset();
  EXPECT_EQ(BodyOf(seventh.ReadResponse()), "/seventh");
  std::vector<int32_t> counts = HttpTestAccess::ConnectionsPerThread(server_);
  EXPECT_LE(std::accumulate(counts.begin(), counts.end(), 0), 6);
}

TEST_F(ServerTest, StopClosesTheConnectionsOfEveryThread) {
  HttpLimits limits = ThreadedLimits(4);
  // The client of the large answer does not read it: the stop waits this long, no longer.
  limits.stopWaitMs = 500;
  StartServer(limits);
  auto clients = Connect(port_, 8);
  // One of them waits for an answer, another is mid-way through a large one.
  ASSERT_TRUE(clients[1]->Send(Get("/slow?ms=200")));
  ASSERT_TRUE(clients[2]->Send(Get("/big?n=30000000")));
  ASSERT_TRUE(clients[2]->Fill());
  EXPECT_EQ(HttpTestAccess::ConnectionsPerThread(server_), (std::vector<int32_t>{2, 2, 2, 2}));
  server_.Stop();
  // Whatever was on its way arrives, then every stream ends.
  for (size_t c = 0; c < clients.size(); ++c) EXPECT_TRUE(clients[c]->ReadToClose()) << "connection " << c;
  // A new run serves as before.
  StartServer(ThreadedLimits(4));
  Connect(port_, 4);
}

}  // namespace
