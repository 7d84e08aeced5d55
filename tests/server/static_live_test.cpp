// Static files over real sockets from a started server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/server/live_server.h"

namespace {

using server_test::Fetch;
using server_test::HeaderOf;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;

void SetModified(const std::string& path, int64_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class StaticOverSockets : public testing::Test {
 protected:
  void SetUp() override {
    root_.Write("www/style.css", "body { color: red }");
    root_.Write("www/empty.txt", "");
    big_.resize(8 * 1024 * 1024 + 17);
    for (size_t i = 0; i < big_.size(); ++i) big_[i] = static_cast<char>(i * 7 % 251);
    root_.Write("www/big.png", big_);
    const timespec times[2] = {{1388563509, 0}, {1388563509, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / "www/style.css").c_str(), times, 0), 0);
    Server()->Init(root_.path().c_str(), 1);
    ASSERT_EQ(Server()->Start(), 1);
  }
  void TearDown() override { Server()->Stop(); }

  std::string Request(const std::string& method, const std::string& path, const std::string& headers = "") {
    return Fetch(root_.port(), method + " " + path + " HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n");
  }

  LiveRoot root_;
  std::string big_;
};

TEST_F(StaticOverSockets, AFileWithItsHeaders) {
  const std::string response = Request("GET", "/style.css");
  EXPECT_EQ(response,
            "HTTP/1.1 200 OK\r\n"
            "Cache-Control: max-age=86400\r\n"
            "Connection: keep-alive\r\n"
            "Content-Length: 19\r\n"
            "Content-Type: text/css\r\n"
            "Last-Modified: Wed, 01 Jan 2014 08:05:09 GMT\r\n"
            "Server: Quellmark VYAS 1.0\r\n"
            "\r\n"
            "body { color: red }");
}

TEST_F(StaticOverSockets, NotModifiedHeadAndEmpty) {
  std::string response =
      Request("GET", "/style.css", "If-Modified-Since: Wed, 01 Jan 2014 08:05:09 GMT; length=19\r\n");
  EXPECT_EQ(StatusLine(response), "HTTP/1.1 304 Not Modified");
  EXPECT_EQ(HeaderOf(response, "Cache-Control"), "max-age=300");
  EXPECT_EQ(HeaderOf(response, "Content-Type"), "");
  EXPECT_EQ(http_test::BodyOf(response), "");

  response = Request("HEAD", "/style.css");
  EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
  EXPECT_EQ(HeaderOf(response, "Content-Length"), "0");
  EXPECT_EQ(http_test::BodyOf(response), "");

  response = Request("GET", "/empty.txt");
  EXPECT_EQ(StatusLine(response), "HTTP/1.1 200 OK");
  EXPECT_EQ(HeaderOf(response, "Content-Length"), "0");
}

TEST_F(StaticOverSockets, ALargeFileArrivesWhole) {
  const std::string response = Request("GET", "/big.png");
  EXPECT_EQ(HeaderOf(response, "Content-Length"), std::to_string(big_.size()));
  EXPECT_EQ(HeaderOf(response, "Content-Type"), "image/png");
  EXPECT_TRUE(http_test::BodyOf(response) == big_);
}

TEST_F(StaticOverSockets, OneConnectionCarriesRedirectsRefusalsAndFiles) {
  http_test::LoopbackClient client(root_.port());
  ASSERT_TRUE(client.connected());
  // No domain: the bare 301 carries its zero length, so the next answer is not lost.
  ASSERT_TRUE(client.Send(http_test::Get("/shop") + http_test::Get("/../VYAS.cfg") +
                          http_test::Get("/%2e%2e/VYAS.cfg") + http_test::Get("/style.css")));
  EXPECT_EQ(client.ReadResponse(), "HTTP/1.1 301 Moved Permanently\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(StatusLine(client.ReadResponse()), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(StatusLine(client.ReadResponse()), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(http_test::BodyOf(client.ReadResponse()), "body { color: red }");
}

// Files are kept open between requests: each way of changing one must still be seen. Small
// files go out from a mapping, large ones with sendfile; both kinds are covered.
TEST_F(StaticOverSockets, AFileChangedBetweenRequestsIsServedFresh) {
  const std::string large(300 * 1024, 'a');
  std::string largeChanged = large;
  largeChanged[150 * 1024] = 'b';
  const struct {
    const char* name;
    std::string before;
    std::string after;
    bool renamed;    // replaced by another file, as editors save
    bool timeKept;   // its modification time set back afterwards
  } cases[] = {
      {"rewritten longer", "first", "second version", false, false},
      {"rewritten shorter", "second version", "third", false, false},
      {"rewritten, same size and time", "aaaa", "bbbb", false, true},
      {"renamed over, same size and time", "cccc", "dddd", true, true},
      {"large, rewritten, same size and time", large, largeChanged, false, true},
      {"large, renamed over, same size and time", largeChanged, large, true, true},
  };
  const std::string path = root_ / "www/changing.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root_.Write("www/changing.txt", c.before);
    SetModified(path, 1388563509);
    EXPECT_TRUE(http_test::BodyOf(Request("GET", "/changing.txt")) == c.before);
    if (c.renamed) {
      root_.Write("www/changing.new", c.after);
      ASSERT_EQ(std::rename((root_ / "www/changing.new").c_str(), path.c_str()), 0);
    } else {
      root_.Write("www/changing.txt", c.after);
    }
    if (c.timeKept) SetModified(path, 1388563509);
    const std::string response = Request("GET", "/changing.txt");
    EXPECT_EQ(HeaderOf(response, "Content-Length"), std::to_string(c.after.size()));
    EXPECT_TRUE(http_test::BodyOf(response) == c.after);
  }
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(StatusLine(Request("GET", "/changing.txt")), "HTTP/1.1 404 Not Found");
}

// The client holds back reading, the file is cut short under the server: it must close
// the connection rather than send fewer bytes than it announced, and go on serving.
TEST_F(StaticOverSockets, AFileCutShortWhileSentClosesTheConnection) {
  const size_t size = 32 * 1024 * 1024;
  root_.Write("www/huge.png", std::string(size, 'h'));
  http_test::LoopbackClient client(root_.port(), 60000, 64 * 1024);
  ASSERT_TRUE(client.Send(http_test::Get("/huge.png")));
  while (client.buffered().find("\r\n\r\n") == std::string::npos) ASSERT_TRUE(client.Fill());
  EXPECT_EQ(HeaderOf(client.buffered(), "Content-Length"), std::to_string(size));
  ASSERT_EQ(truncate((root_ / "www/huge.png").c_str(), 4 * 1024 * 1024), 0);
  EXPECT_TRUE(client.ReadToClose()) << "the server neither finished nor closed";
  EXPECT_LT(http_test::BodyOf(client.buffered()).size(), size);
  EXPECT_EQ(http_test::BodyOf(Request("GET", "/style.css")), "body { color: red }");
}

// Files from a mapping, files with sendfile, refusals and plain bodies leave one
// connection in request order, however their bytes are gathered into sends.
TEST_F(StaticOverSockets, PipelinedFilesOfEveryKindArriveInOrder) {
  http_test::LoopbackClient client(root_.port());
  std::string burst;
  for (int i = 0; i < 3; ++i) {
    burst += http_test::Get("/style.css") + http_test::Get("/big.png") + http_test::Get("/missing.txt") +
             http_test::Get("/style.css") + "HEAD /big.png HTTP/1.1\r\n\r\n" + http_test::Get("/empty.txt");
  }
  ASSERT_TRUE(client.Send(burst));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(http_test::BodyOf(client.ReadResponse()), "body { color: red }");
    EXPECT_TRUE(http_test::BodyOf(client.ReadResponse()) == big_);
    EXPECT_EQ(StatusLine(client.ReadResponse()), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(http_test::BodyOf(client.ReadResponse()), "body { color: red }");
    EXPECT_EQ(HeaderOf(client.ReadResponse(), "Content-Type"), "image/png");
    EXPECT_EQ(HeaderOf(client.ReadResponse(), "Content-Length"), "0");
  }
}

}  // namespace
