// The protocol's edges over real sockets from a started server: folders, dates, refusals and
// which answer is a connection's last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/live_server.h"

namespace {

using server_test::HeaderOf;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;

// One request's bytes and the status line, Connection header and body its answer must have; a
// connection of "close" means the server must then shut the socket, and any other value means the
// request pipelined after it is still answered.
struct ProtocolCase {
  const char* name;
  std::string bytes;
  const char* status;
  const char* connection;  // the answer's "Connection" header
  std::string body;
};

// Each extra header must end in CRLF, because the blank line that ends the request follows it
// directly.
std::string Get(const std::string& path, const std::string& headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n";
}

class ProtocolOverSockets : public testing::Test {
 protected:
  // big.png is 1001 bytes, one over the root's limit of 1000, so it draws the error page; folder
  // holds only .keep and so has no default file.
  void SetUp() override {
    root_.Write("www/style.css", "body { color: red }");
    root_.Write("www/big.png", std::string(1001, 'b'));
    root_.Write("www/docs/index.html", "docs");
    root_.Write("www/folder/.keep", "");
    Server()->Init(root_.path().c_str(), 1);
    // A fatal failure here skips the test body, so no case runs against a server that did not
    // start.
    ASSERT_EQ(Server()->Start(), 1);
  }
  void TearDown() override { Server()->Stop(); }

  // Files above 1000 bytes get the error page, which closes.
  LiveRoot root_{"maxfilesize:1000"};
};

TEST_F(ProtocolOverSockets, EachAnswerAndWhetherTheConnectionStaysOpen) {
  const std::string css = "body { color: red }";
  const std::vector<ProtocolCase> cases = {
      {"a file", Get("/style.css"), "HTTP/1.1 200 OK", "keep-alive", css},
      {"a folder with a default file", Get("/docs"), "HTTP/1.1 301 Moved Permanently", "", ""},
      {"a folder without one", Get("/folder"), "HTTP/1.1 404 Not Found", "", ""},
      {"a date later than the clock", Get("/style.css", "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT; x\r\n"),
       "HTTP/1.1 200 OK", "keep-alive", css},
      {"the error page closes", Get("/big.png"), "HTTP/1.1 500 Internal Server Error", "close", "file too large"},
      {"the client closes", Get("/style.css", "Connection: close\r\n"), "HTTP/1.1 200 OK", "close", css},
      {"the client closes a refused path", Get("/missing.txt", "Connection: close\r\n"), "HTTP/1.1 404 Not Found",
       "close", ""},
      {"HTTP/1.0", "GET /style.css HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK", "close", css},
      {"HTTP/1.0 kept alive", "GET /style.css HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "HTTP/1.1 200 OK",
       "keep-alive", css},
      {"a zero byte in the path", std::string("GET /style.css") + '\0' + ".html HTTP/1.1\r\n\r\n",
       "HTTP/1.1 400 Bad Request", "close", ""},
      {"another version", "GET /style.css HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", "close",
       ""},
      {"LF line ends", "GET /style.css HTTP/1.1\nHost: t\n\n", "HTTP/1.1 400 Bad Request", "close", ""},
      {"an empty header name", Get("/style.css", ": x\r\n"), "HTTP/1.1 400 Bad Request", "close", ""},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(c.name);
    http_test::LoopbackClient client(root_.port(), 20000);
    // Each case is sent in one write between a GET of /docs/ and a GET of /style.css, so it is
    // checked as a pipelined middle request: the answer before it must be "docs" whatever the
    // case.
    ASSERT_TRUE(client.Send(Get("/docs/") + c.bytes + Get("/style.css")));
    EXPECT_EQ(http_test::BodyOf(client.ReadResponse()), "docs");
    const std::string answer = client.ReadResponse();
    EXPECT_EQ(StatusLine(answer), c.status);
    EXPECT_EQ(HeaderOf(answer, "Connection"), c.connection);
    EXPECT_EQ(http_test::BodyOf(answer), c.body);
    // A closing answer must leave the trailing GET unanswered and the socket closed; otherwise the
    // trailing GET must still be answered with the stylesheet.
    if (std::string(c.connection) == "close") {
      EXPECT_TRUE(client.ClosedByServer());
    } else {
      EXPECT_EQ(http_test::BodyOf(client.ReadResponse()), css);
    }
  }
}

}  // namespace
