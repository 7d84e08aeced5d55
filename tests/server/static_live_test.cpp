// Static files over real sockets from a started server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/server/live_server.h"

namespace {

using server_test::Fetch;
using server_test::HeaderOf;
using server_test::LiveRoot;
using server_test::Server;
using server_test::StatusLine;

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

}  // namespace
