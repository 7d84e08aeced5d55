// The server's memory bounds, measured in the test host's process: bodies held back past
// the request budget, and a client that asks for much and reads nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "tests/support/loopback_client.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::HostProcess;
using http_test::LoopbackClient;

constexpr long kMiB = 1024;  // in KiB

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers keep freed blocks for a while: resident memory says little there.
constexpr bool kMeasures = false;
#else
constexpr bool kMeasures = true;
#endif

// Resident memory once it has stopped changing for a few looks (the bound is a safety net).
long SettledKiB(const HostProcess& host) {
  long last = host.ResidentKiB();
  for (int same = 0, i = 0; same < 5 && i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    long now = host.ResidentKiB();
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

TEST(MemoryBudget, BodiesPastTheRequestBudgetAreHeldWhileOthersAreServed) {
  HostProcess host({"--workers", "2", "--request-budget", std::to_string(8 << 20)});
  ASSERT_GT(host.port(), 0);
  LoopbackClient warm(host.port());
  ASSERT_TRUE(warm.Send(Get("/warm")));
  ASSERT_EQ(BodyOf(warm.ReadResponse()), "Hello, world!");
  const long before = host.ResidentKiB();

  // Ten bodies of 16 MiB announced, all sent but the last byte as far as the server reads.
  const size_t announced = 16 << 20;
  std::vector<std::unique_ptr<LoopbackClient>> senders;
  std::vector<size_t> sent;
  for (int i = 0; i < 10; ++i) {
    senders.push_back(std::make_unique<LoopbackClient>(host.port()));
    ASSERT_TRUE(senders.back()->Send("POST /held HTTP/1.1\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n"));
    fcntl(senders.back()->fd(), F_SETFL, O_NONBLOCK);
    sent.push_back(0);
  }
  const std::string chunk(256 * 1024, 'h');
  size_t offered = 0;
  for (;;) {
    std::vector<pollfd> waiting;
    for (size_t i = 0; i < senders.size(); ++i) {
      if (sent[i] < announced - 1) waiting.push_back({senders[i]->fd(), POLLOUT, 0});
    }
    // Done when every body is sent, or when none of them moves for a while.
    if (waiting.empty() || poll(waiting.data(), waiting.size(), 300) <= 0) break;
    for (size_t i = 0; i < senders.size(); ++i) {
      size_t left = std::min(chunk.size(), announced - 1 - sent[i]);
      if (left == 0) continue;
      ssize_t n = send(senders[i]->fd(), chunk.data(), left, MSG_NOSIGNAL);
      if (n > 0) {
        sent[i] += static_cast<size_t>(n);
        offered += static_cast<size_t>(n);
      }
    }
  }
  // Generous: a loaded machine under a sanitizer is slow to get round to it.
  LoopbackClient other(host.port(), 60000);
  ASSERT_TRUE(other.Send(Get("/other")));
  EXPECT_EQ(BodyOf(other.ReadResponse()), "Hello, world!");
  // The kernel's socket buffers hold some of it; the server does not read the rest.
  EXPECT_LT(offered, 10 * (announced - 1));
  const long grown = SettledKiB(host) - before;
  if (kMeasures) {
    EXPECT_LT(grown, 48 * kMiB) << "offered " << offered / 1024 << " KiB";
  }
  std::printf("held bodies: offered %zu KiB, grown %ld KiB\n", offered / 1024, grown);
}

TEST(MemoryBudget, AClientThatNeverReadsCostsAboutItsResponseBudget) {
  HostProcess host({"--workers", "4", "--response-budget", std::to_string(4 << 20)});
  ASSERT_GT(host.port(), 0);
  LoopbackClient warm(host.port());
  ASSERT_TRUE(warm.Send(Get("/warm")));
  ASSERT_EQ(BodyOf(warm.ReadResponse()), "Hello, world!");
  const long before = host.ResidentKiB();

  LoopbackClient greedy(host.port(), 60000);
  std::string all;
  for (int i = 0; i < 200; ++i) all += Get("/big?n=1048576");
  ASSERT_TRUE(greedy.Send(all));
  const long grown = SettledKiB(host) - before;
  for (int i = 0; i < 3; ++i) {
    LoopbackClient other(host.port(), 60000);
    ASSERT_TRUE(other.Send(Get("/other")));
    EXPECT_EQ(BodyOf(other.ReadResponse()), "Hello, world!");
  }
  // 200 MiB asked for: the budget, the requests running at once, and a block or two in hand.
  if (kMeasures) {
    EXPECT_LT(grown, 48 * kMiB);
  }
  std::printf("non-reader: grown %ld KiB\n", grown);
  // Reading at last, the client gets every answer in order.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(BodyOf(greedy.ReadResponse()).size(), 1048576u) << i;
}

TEST(MemoryBudget, ClientsThatNeverReadShareTheServersResponseBudget) {
  // Twelve clients could hold 48 MiB by their own budgets; the server holds about 8 beside
  // the one answer each may have in hand. The clients are read one after another at the
  // end, which on a slow machine can take longer than the usual idle time: the server must
  // not close the ones still waiting.
  HostProcess host({"--workers", "4", "--response-budget", std::to_string(4 << 20), "--server-response-budget",
                    std::to_string(8 << 20), "--idle-timeout", std::to_string(24 * 3600 * 1000)});
  ASSERT_GT(host.port(), 0);
  LoopbackClient warm(host.port());
  ASSERT_TRUE(warm.Send(Get("/warm")));
  ASSERT_EQ(BodyOf(warm.ReadResponse()), "Hello, world!");
  const long before = host.ResidentKiB();

  constexpr int kGreedy = 12;
  constexpr int kAsked = 50;
  std::string all;
  for (int i = 0; i < kAsked; ++i) all += Get("/big?n=1048576");
  std::vector<std::unique_ptr<LoopbackClient>> greedy;
  for (int i = 0; i < kGreedy; ++i) {
    greedy.push_back(std::make_unique<LoopbackClient>(host.port(), 60000, 4096));
    ASSERT_TRUE(greedy.back()->Send(all));
  }
  const long grown = SettledKiB(host) - before;
  // A client that reads is served, pages as well as small answers.
  for (int i = 0; i < 3; ++i) {
    LoopbackClient reader(host.port(), 60000);
    ASSERT_TRUE(reader.Send(Get("/big?n=1048576") + Get("/other")));
    EXPECT_EQ(BodyOf(reader.ReadResponse()).size(), 1048576u);
    EXPECT_EQ(BodyOf(reader.ReadResponse()), "Hello, world!");
  }
  // The budget, the requests running at once and their copies, and a block or two in hand.
  if (kMeasures) {
    EXPECT_LT(grown, 40 * kMiB);
  }
  std::printf("non-readers: grown %ld KiB\n", grown);
  // Reading at last, each gets every answer in order.
  for (auto& client : greedy) {
    for (int i = 0; i < kAsked; ++i) {
      const std::string response = client->ReadResponse();
      ASSERT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << i;
      ASSERT_EQ(BodyOf(response).size(), 1048576u) << i;
    }
  }
}

TEST(MemoryBudget, APipeliningClientThatNeverReadsIsNotReadPastItsOutstandingLimit) {
  HostProcess host({"--workers", "2"});
  ASSERT_GT(host.port(), 0);
  LoopbackClient warm(host.port());
  ASSERT_TRUE(warm.Send(Get("/big?n=1000")));
  const std::string answer = warm.ReadResponse();
  ASSERT_EQ(BodyOf(answer), std::string(1000, 'b'));
  const long before = host.ResidentKiB();

  // About 30 MiB of requests, and 100 MiB of answers: more than the socket buffers and the
  // connection's response budget hold.
  constexpr size_t kAsked = 100000;
  const std::string request = "GET /big?n=1000 HTTP/1.1\r\nX-Pad: " + std::string(256, 'p') + "\r\n\r\n";
  std::string all;
  for (size_t i = 0; i < kAsked; ++i) all += request;
  LoopbackClient client(host.port(), 60000);
  fcntl(client.fd(), F_SETFL, O_NONBLOCK);
  size_t offered = 0;
  for (;;) {
    pollfd writable{client.fd(), POLLOUT, 0};
    // Done when none of it moves for a while.
    if (offered == all.size() || poll(&writable, 1, 300) <= 0) break;
    ssize_t n = send(client.fd(), all.data() + offered, all.size() - offered, MSG_NOSIGNAL);
    if (n > 0) offered += static_cast<size_t>(n);
  }
  // The kernel's socket buffers hold some of it; the server does not read the rest.
  EXPECT_LT(offered, all.size());
  const long grown = SettledKiB(host) - before;
  LoopbackClient other(host.port(), 60000);
  ASSERT_TRUE(other.Send(Get("/other")));
  EXPECT_EQ(BodyOf(other.ReadResponse()), "Hello, world!");
  // The response budget, a thousand requests and a megabyte read ahead of them.
  if (kMeasures) {
    EXPECT_LT(grown, 48 * kMiB);
  }
  std::printf("pipelining non-reader: offered %zu KiB, grown %ld KiB\n", offered / 1024, grown);

  // Reading at last while the rest is sent, the client gets every answer.
  fcntl(client.fd(), F_SETFL, 0);
  std::jthread sender([&] {
    for (size_t done = offered; done < all.size();) {
      ssize_t n = send(client.fd(), all.data() + done, all.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  });
  // Parsed in place: the answers are alike, and a read leaves many of them at once.
  std::string received;
  size_t at = 0, answered = 0;
  while (answered < kAsked) {
    if (received.size() - at < answer.size()) {
      received.erase(0, at);
      at = 0;
      char chunk[65536];
      const ssize_t n = recv(client.fd(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      received.append(chunk, static_cast<size_t>(n));
      continue;
    }
    ASSERT_EQ(received.compare(at, answer.size(), answer), 0) << "answer " << answered;
    at += answer.size();
    ++answered;
  }
  EXPECT_EQ(answered, kAsked);
}

}  // namespace
