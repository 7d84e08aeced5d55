// The request line, line ends and the end of a connection, over loopback sockets: what is
// refused, what closes, and what keeps the connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_server.h"

namespace {

using http_test::BodyOf;
using http_test::Get;
using http_test::LoopbackClient;
using http_test::ServerTest;
using http_test::StatusLine;

struct ProtocolCase {
  const char* name;
  std::string bytes;
  const char* status;
  // The answer says "Connection: close" and nothing after it is answered.
  bool closes;
};

std::string WithZero(const std::string& before, const std::string& after) { return before + '\0' + after; }

TEST_F(ServerTest, RequestLinesLineEndsAndTheConnectionsEnd) {
  StartServer();
  const std::vector<ProtocolCase> cases = {
      {"plain request", Get("/a"), "HTTP/1.1 200 OK", false},
      {"client closes", "GET /a HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 200 OK", true},
      {"client closes among other options", "GET /a HTTP/1.1\r\nconnection: Keep-Alive, CLOSE\r\n\r\n",
       "HTTP/1.1 200 OK", true},
      {"client closes after a body", "POST /a HTTP/1.1\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc",
       "HTTP/1.1 200 OK", true},
      {"HTTP/1.0", "GET /a HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", true},
      {"HTTP/1.0 kept alive", "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "HTTP/1.1 200 OK", false},
      {"other HTTP/1 minor version", "GET /a HTTP/1.9\r\n\r\n", "HTTP/1.1 200 OK", false},
      {"the handler closes", Get("/closing"), "HTTP/1.1 200 OK", true},
      {"zero byte in the path", WithZero("GET /a.txt", ".html HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request",
       true},
      {"zero byte ending the line", WithZero("GET /a HTTP/1.1", "\r\n\r\n"), "HTTP/1.1 400 Bad Request", true},
      {"zero byte in the method", WithZero("G", "ET /a HTTP/1.1\r\n\r\n"), "HTTP/1.1 400 Bad Request", true},
      {"HTTP/2.0", "GET /a HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", true},
      {"HTTP/9.9", "GET /a HTTP/9.9\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", true},
      {"not HTTP", "GET /a FOO/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"long minor version", "GET /a HTTP/1.10000000000\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"no version", "GET /a\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"version in lower case", "GET /a http/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"more after the version", "GET /a HTTP/1.1 x\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"lines ended by LF", "GET /a HTTP/1.1\nHost: t\n\n", "HTTP/1.1 400 Bad Request", true},
      {"lines ended by CR", "GET /a HTTP/1.1\rHost: t\r\r", "HTTP/1.1 400 Bad Request", true},
      {"one header line ended by LF", "GET /a HTTP/1.1\r\nHost: t\n\r\n", "HTTP/1.1 400 Bad Request", true},
      {"empty header name", "GET /a HTTP/1.1\r\n: x\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The time-out is far below the idle sweep's: an answer that waited for it fails here.
    LoopbackClient client(port_, 20000);
    // The answer before it goes first, though it takes longer; the one after comes only on a
    // connection that stays open.
    ASSERT_TRUE(client.Send(Get("/slow?ms=30") + c.bytes + Get("/after")));
    EXPECT_EQ(BodyOf(client.ReadResponse()), "/slow");
    const std::string answer = client.ReadResponse();
    EXPECT_EQ(StatusLine(answer), c.status);
    EXPECT_EQ(answer.find("\r\nConnection: close\r\n") != std::string::npos, c.closes) << answer;
    if (c.closes) {
      EXPECT_TRUE(client.ClosedByServer());
    } else {
      EXPECT_EQ(BodyOf(client.ReadResponse()), "/after");
    }
  }
}

// A request that closes is the last one run: those after it are neither answered nor run.
TEST_F(ServerTest, NothingAfterTheClientsLastRequestRuns) {
  HttpLimits limits = http_test::LoopbackLimits();
  limits.workerCount = 1;
  StartServer(limits);
  LoopbackClient client(port_, 20000);
  ASSERT_TRUE(client.Send("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n" + Get("/gate") + Get("/b")));
  EXPECT_EQ(BodyOf(client.ReadResponse()), "/a");
  EXPECT_TRUE(client.ClosedByServer());
  // Had the gate been run, it would hold the only worker and this would wait.
  LoopbackClient next(port_, 20000);
  ASSERT_TRUE(next.Send(Get("/c")));
  EXPECT_EQ(BodyOf(next.ReadResponse()), "/c");
  EXPECT_EQ(http_test::GateWaiting(), 0);
}

}  // namespace
