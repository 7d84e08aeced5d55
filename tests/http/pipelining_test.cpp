// Pipelined bursts past a connection's limit of outstanding requests: the client meets
// back-pressure, every request is answered in order, and a refusal or a failed request
// comes after the answers before it.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <thread>

#include "http_test_access.h"
#include "test_server.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::LoopbackClient;
using http_test::ServerTest;

// "/gate", then "/r1" to "/r<count - 1>": while the first waits at the gate, the others wait
// behind it, since a connection runs one request at a time until an answer shows its size.
std::string GatedBurst(int count) {
  std::string all = Get("/gate");
  for (int i = 1; i < count; ++i) all += Get("/r" + std::to_string(i));
  return all;
}

// Reads "/gate", then "/r1" to "/r<count - 1>"; false at the first answer out of place.
bool ReadGatedBurst(LoopbackClient& client, int count) {
  if (BodyOf(client.ReadResponse()) != "/gate") return false;
  for (int i = 1; i < count; ++i) {
    const std::string body = BodyOf(client.ReadResponse());
    if (body != "/r" + std::to_string(i)) {
      ADD_FAILURE() << "answer " << i << ": " << body;
      return false;
    }
  }
  return true;
}

TEST_F(ServerTest, BurstsPastTheOutstandingLimitInOneWriteAreAnsweredInOrder) {
  StartServer();
  for (int count : {1001, 5000}) {
    SCOPED_TRACE(count);
    LoopbackClient client(port_);
    std::string all;
    for (int i = 0; i < count; ++i) all += Get("/r" + std::to_string(i));
    // Sent while the answers are read, as a client that pipelines does: the server stops
    // reading it while a thousand are outstanding.
    std::jthread sender([&] { EXPECT_TRUE(client.Send(all)); });
    for (int i = 0; i < count; ++i) ASSERT_EQ(BodyOf(client.ReadResponse()), "/r" + std::to_string(i));
    sender.join();
    ASSERT_TRUE(client.Send(Get("/after")));
    EXPECT_EQ(BodyOf(client.ReadResponse()), "/after");
  }
}

TEST_F(ServerTest, ABurstHeldAtTheLimitIsAnsweredOnceItsFirstRequestEnds) {
  StartServer();
  LoopbackClient client(port_);
  std::jthread sender([&] { EXPECT_TRUE(client.Send(GatedBurst(1500))); });
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  LoopbackClient other(port_);
  ASSERT_TRUE(other.Send(Get("/other")));
  EXPECT_EQ(BodyOf(other.ReadResponse()), "/other");
  http_test::OpenGate();
  EXPECT_TRUE(ReadGatedBurst(client, 1500));
  sender.join();
}

TEST_F(ServerTest, ASecondWriteThatPassesTheLimitLosesNoAnswer) {
  StartServer();
  LoopbackClient client(port_);
  // The first request is running when the rest arrive, 999 outstanding then 1019.
  ASSERT_TRUE(client.Send(GatedBurst(999)));
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  std::string more;
  for (int i = 999; i < 1019; ++i) more += Get("/r" + std::to_string(i));
  ASSERT_TRUE(client.Send(more));
  http_test::OpenGate();
  EXPECT_TRUE(ReadGatedBurst(client, 1019));
}

TEST_F(ServerTest, ARefusalPastTheLimitComesAfterEveryEarlierAnswer) {
  StartServer();
  LoopbackClient client(port_);
  std::jthread sender([&] { EXPECT_TRUE(client.Send(GatedBurst(1200) + "GET /bad HTTP/1.1\nHost: t\n\n")); });
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  http_test::OpenGate();
  EXPECT_TRUE(ReadGatedBurst(client, 1200));
  EXPECT_EQ(client.ReadResponse().rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);
  EXPECT_TRUE(client.ClosedByServer());
  sender.join();
}

TEST_F(ServerTest, AHalfClosedClientGetsEveryAnswerOfItsBurst) {
  StartServer();
  LoopbackClient client(port_);
  std::jthread sender([&] {
    EXPECT_TRUE(client.Send(GatedBurst(2500)));
    shutdown(client.fd(), SHUT_WR);
  });
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  http_test::OpenGate();
  EXPECT_TRUE(ReadGatedBurst(client, 2500));
  sender.join();
  EXPECT_TRUE(client.ClosedByServer());
}

TEST_F(ServerTest, AFailedRequestClosesTheConnectionAfterTheAnswersBeforeIt) {
  StartServer();
  LoopbackClient client(port_);
  // Once an answer has shown its size, several requests of the connection run at once:
  // the failure ends before the slow page before it.
  ASSERT_TRUE(client.Send(Get("/first")));
  ASSERT_EQ(BodyOf(client.ReadResponse()), "/first");
  ASSERT_TRUE(client.Send(Get("/gate") + Get("/throw") + Get("/never")));
  ASSERT_TRUE(http_test::WaitForGateWaiting(1));
  ASSERT_TRUE(http_test::WaitFor([&] { return HttpTestAccess::PendingJobs(server_) == 1; }));
  http_test::OpenGate();
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/gate");
  EXPECT_TRUE(client.ClosedByServer());
}

}  // namespace
