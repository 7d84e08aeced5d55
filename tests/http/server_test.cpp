// The server over loopback sockets: ordering, framing, large and slow transfers, failures.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/trace.h"
#include "test_server.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::LoopbackClient;
using http_test::ServerTest;

// Both requests go out in one write and /slow is held 300 ms, so /fast would be done first;
// reading /slow then /fast shows answers leave in request order, not finishing order, and the body
// echoes the path without its query.
TEST_F(ServerTest, PipelinedRequestsAnsweredInOrderWhenTheSecondFinishesFirst) {
  StartServer();
  LoopbackClient client(port_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.Send(Get("/slow?ms=300") + Get("/fast")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/slow");
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/fast");
  // The connection stays open for more.
  ASSERT_TRUE(client.Send(Get("/again")));
  // The exact bytes show an echo answer carries only Content-Length: "/again" is 6 bytes.
  EXPECT_EQ(client.ReadResponse(), "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n/again");
}

TEST_F(ServerTest, PostArrivingInPiecesIsFramedExactly) {
  StartServer();
  LoopbackClient client(port_);
  std::string value(3000, 'v');
  // The body is "a=" plus 3000 bytes, 3002 in all, which is the Content-Length written into the
  // head.
  std::string body = "a=" + value;
  std::string head = "POST /form HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n";
  std::string whole = head + body + Get("/next");
  // Cut inside the blank line, inside the body, and between the requests.
  size_t cuts[] = {head.size() - 2, head.size() + 1000, head.size() + body.size()};
  size_t from = 0;
  for (size_t cut : cuts) {
    ASSERT_TRUE(client.Send(whole.substr(from, cut - from)));
    // The pause makes each piece likely to arrive in a read of its own, so framing has to resume
    // across partial input.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    from = cut;
  }
  ASSERT_TRUE(client.Send(whole.substr(from)));
  // The form page answers with the value of field a, so getting all 3000 bytes back shows the
  // whole body was read before the page ran.
  EXPECT_EQ(BodyOf(client.ReadResponse()), value);
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/next");
}

// A lower-case content-length on a GET still counts: the bytes after the head are read as its
// body, not parsed as a request.
TEST_F(ServerTest, LengthOfAnyMethodAndCaseCarriesABody) {
  StartServer();
  LoopbackClient client(port_);
  // Not framed as a second request: the body belongs to the first.
  ASSERT_TRUE(client.Send("GET /a HTTP/1.1\r\ncontent-length: 14\r\n\r\nGET /b HTTP/1.1" + Get("/c")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/a");
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/c");
}

TEST_F(ServerTest, LargeResponseReachesASlowReader) {
  StartServer();
  LoopbackClient client(port_);
  // Ten million bytes is far more than a socket buffer holds, so the server has to wait for room
  // and write in many parts.
  const size_t size = 10 * 1000 * 1000;
  ASSERT_TRUE(client.Send(Get("/big?n=" + std::to_string(size))));
  // Let the server fill the socket and wait for room; then read in small sips at first.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(client.Fill(512));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string body = BodyOf(client.ReadResponse());
  ASSERT_EQ(body.size(), size);
  // Stepping by 99991 samples 101 offsets, 0 through 9999100, and checks each against BigByte.
  for (size_t i = 0; i < size; i += 99991) ASSERT_EQ(body[i], http_test::BigByte(i)) << i;
  // A later request on the same connection shows it stays usable after the long write.
  ASSERT_TRUE(client.Send(Get("/after")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/after");
}

TEST_F(ServerTest, ClientResetMidResponseLeavesTheServerRunning) {
  StartServer();
  {
    // Waits for the first byte however long a loaded machine takes to make 20 MB.
    LoopbackClient client(port_, 120000);
    ASSERT_TRUE(client.Send(Get("/big?n=20000000")));
    char some[1000];
    // Reading at least one byte makes sure the answer has started before the client drops the
    // connection with most of the 20 MB unsent.
    ASSERT_GT(recv(client.fd(), some, sizeof some, 0), 0);
    client.Reset();
  }
  // A new connection being answered shows the failed write ended only that connection.
  LoopbackClient other(port_);
  ASSERT_TRUE(other.Send(Get("/still")));
  EXPECT_EQ(BodyOf(other.ReadResponse()), "/still");
}

TEST_F(ServerTest, ThrowingHandlerClosesOnlyItsConnection) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  // Server threads call the sink while the test thread runs, hence the mutex; the lambda captures
  // locals by reference, so the sink is cleared before they go out of scope.
  platform::SetTraceSink([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.push_back(line);
  });
  StartServer();
  LoopbackClient bystander(port_);
  ASSERT_TRUE(bystander.Send(Get("/one")));
  EXPECT_EQ(BodyOf(bystander.ReadResponse()), "/one");
  LoopbackClient client(port_);
  // /never is pipelined behind /throw and the connection closes with no answer, while the
  // bystander connection keeps working.
  ASSERT_TRUE(client.Send(Get("/throw") + Get("/never")));
  EXPECT_TRUE(client.ClosedByServer());
  ASSERT_TRUE(bystander.Send(Get("/two")));
  EXPECT_EQ(BodyOf(bystander.ReadResponse()), "/two");
  server_.Stop();
  platform::SetTraceSink(nullptr);
  bool traced = false;
  for (const std::string& line : lines) {
    // The whole traced line must match, including code 1 and the handler's text "handler broke".
    traced |= line == "====>Error on Execute HttpJob,desc:Exception! code:[1] desc:[handler broke]";
  }
  EXPECT_TRUE(traced);
}

TEST_F(ServerTest, IdleConnectionIsClosedBySweep) {
  HttpLimits limits = http_test::LoopbackLimits();
  // Idle connections are allowed 1000 ms and checked every 100 ms.
  limits.idleTimeoutMs = 1000;
  limits.idleSweepMs = 100;
  StartServer(limits);
  LoopbackClient busy(port_);
  LoopbackClient idle(port_);
  ASSERT_TRUE(idle.Send(Get("/x")));
  EXPECT_EQ(BodyOf(idle.ReadResponse()), "/x");
  // A connection that keeps talking, far more often than the idle limit, is not swept.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(busy.Send(Get("/tick")));
    EXPECT_EQ(BodyOf(busy.ReadResponse()), "/tick");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(idle.ClosedByServer());
}

// One refused request: a name for the trace, its raw bytes and the expected status line.
struct RefusedCase {
  const char* name;
  std::string bytes;
  const char* status;
};

TEST_F(ServerTest, RefusalsAreAnsweredAfterTheEarlierResponsesThenClosed) {
  HttpLimits limits = http_test::LoopbackLimits();
  // The cases sit just past these limits: a 5000-byte header line against 4096, a 10001-byte body
  // against 10000.
  limits.maxHeaderBytes = 4096;
  limits.maxBodyBytes = 10000;
  StartServer(limits);
  std::vector<RefusedCase> cases = {
      {"transfer-encoding", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       "HTTP/1.1 501 Not Implemented"},
      {"transfer-encoding in lower case", "POST /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n",
       "HTTP/1.1 501 Not Implemented"},
      {"conflicting lengths", "POST /a HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
       "HTTP/1.1 400 Bad Request"},
      {"negative length", "POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"signed length", "POST /a HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", "HTTP/1.1 400 Bad Request"},
      {"malformed length", "POST /a HTTP/1.1\r\nContent-Length: 3x\r\n\r\nabc", "HTTP/1.1 400 Bad Request"},
      {"empty length", "POST /a HTTP/1.1\r\nContent-Length:\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"blank before the colon", "POST /a HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", "HTTP/1.1 400 Bad Request"},
      {"header line without a colon", "GET /a HTTP/1.1\r\nNo colon here\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"request line without a path", "GET\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"length past 32 bits", "POST /a HTTP/1.1\r\nContent-Length: 4294967299\r\n\r\nabc",
       "HTTP/1.1 413 Request Entity Too Large"},
      {"body over the limit", "POST /a HTTP/1.1\r\nContent-Length: 10001\r\n\r\n",
       "HTTP/1.1 413 Request Entity Too Large"},
      {"header section over the limit", "GET /a HTTP/1.1\r\nX: " + std::string(5000, 'x') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"endless header section", "GET /a HTTP/1.1\r\nX: " + std::string(5000, 'x'),
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackClient client(port_);
    // A slow request before it, in the same write, and one after it that is never answered.
    ASSERT_TRUE(client.Send(Get("/slow?ms=50") + Get("/before") + c.bytes + Get("/after")));
    EXPECT_EQ(BodyOf(client.ReadResponse()), "/slow");
    EXPECT_EQ(BodyOf(client.ReadResponse()), "/before");
    std::string refusal = client.ReadResponse();
    EXPECT_EQ(http_test::StatusLine(refusal), c.status);
    EXPECT_NE(refusal.find("\r\nConnection: close\r\n"), std::string::npos);
    EXPECT_TRUE(client.ClosedByServer());
  }
  // Equal repeated lengths, a body at the limit and empty lines before a request are fine.
  LoopbackClient client(port_);
  std::string body(10000, 'b');
  // Two equal lengths in different case are accepted, and a body of exactly 10000 bytes is at the
  // limit, not over it.
  ASSERT_TRUE(client.Send("POST /ok HTTP/1.1\r\nContent-Length: 10000\r\ncontent-length: 10000\r\n\r\n" + body));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/ok");
  // Empty lines before the request line are skipped; the trailing CRLF must not spoil the next
  // request, which /still-open checks.
  ASSERT_TRUE(client.Send("\r\n\r\n" + Get("/after-empty-lines") + "\r\n"));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/after-empty-lines");
  ASSERT_TRUE(client.Send(Get("/still-open")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/still-open");
}

TEST_F(ServerTest, ThousandPipelinedRequestsComeBackInOrder) {
  StartServer();
  LoopbackClient client(port_);
  std::string all;
  // All 1000 requests go in one write, so the server keeps them queued per connection and must
  // answer them in order.
  for (int i = 0; i < 1000; ++i) all += Get("/r" + std::to_string(i));
  ASSERT_TRUE(client.Send(all));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(BodyOf(client.ReadResponse()), "/r" + std::to_string(i));
}

TEST_F(ServerTest, ThousandOutstandingRequestsAreAllAnswered) {
  StartServer();
  LoopbackClient client(port_);
  std::string all;
  for (int i = 0; i < 1000; ++i) all += Get("/gate");
  ASSERT_TRUE(client.Send(all));
  // The wait gives the server time to read and hand out the requests before the gate opens, so
  // they pile up outstanding.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  http_test::OpenGate();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(BodyOf(client.ReadResponse()), "/gate") << i;
}

TEST_F(ServerTest, IdlePoolGivesWorkToTheFirstWorkerAndABurstSpreads) {
  StartServer();
  LoopbackClient client(port_);
  std::set<std::string> threads;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(client.Send(Get("/tid")));
    // /tid answers with a text naming the thread that ran it, so the set's size counts distinct
    // workers.
    threads.insert(BodyOf(client.ReadResponse()));
  }
  EXPECT_EQ(threads.size(), 1u);
  // Four requests held at the gate at once: a worker counts its running request, so each
  // goes to a worker of its own.
  ASSERT_TRUE(client.Send(Get("/tidgate") + Get("/tidgate") + Get("/tidgate") + Get("/tidgate")));
  // Polls for up to 2000 × 10 ms, 20 s, until all four wait at the gate.
  for (int i = 0; i < 2000 && http_test::GateWaiting() < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(http_test::GateWaiting(), 4);
  http_test::OpenGate();
  threads.clear();
  for (int i = 0; i < 4; ++i) threads.insert(BodyOf(client.ReadResponse()));
  EXPECT_EQ(threads.size(), 4u);
}

TEST_F(ServerTest, ARequestIsAnsweredWhileAnotherConnectionsPageWaits) {
  StartServer();
  LoopbackClient slow(port_);
  ASSERT_TRUE(slow.Send(Get("/gate")));
  for (int i = 0; i < 2000 && http_test::GateWaiting() < 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(http_test::GateWaiting(), 1);
  // Twice: the worker that answered the first is idle again and may take the second.
  for (int i = 0; i < 2; ++i) {
    LoopbackClient other(port_);
    ASSERT_TRUE(other.Send(Get("/other")));
    EXPECT_EQ(BodyOf(other.ReadResponse()), "/other");
  }
  EXPECT_EQ(http_test::GateWaiting(), 1);
  http_test::OpenGate();
  EXPECT_EQ(BodyOf(slow.ReadResponse()), "/gate");
}

TEST_F(ServerTest, ClientHalfCloseStillGetsItsAnswers) {
  StartServer();
  LoopbackClient client(port_);
  ASSERT_TRUE(client.Send(Get("/slow?ms=100") + Get("/b")));
  // Shutting down the write side sends end of stream after both requests; the server must still
  // answer both before it closes.
  shutdown(client.fd(), SHUT_WR);
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/slow");
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/b");
  EXPECT_TRUE(client.ClosedByServer());
}

}  // namespace
