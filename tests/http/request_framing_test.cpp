// Cutting received bytes into requests, without sockets.
#include <gtest/gtest.h>

#include <string>

#include "http/request_framing.h"

namespace {

TEST(ReadHeaderSection, HeaderSectionsAndTheirLengths) {
  struct {
    const char* headers;
    int64_t length;
    int32_t refusal;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: h", 0, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 12", 12, 0},
      {"GET / HTTP/1.1\r\ncontent-LENGTH:\t7 ", 7, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5", 5, 0},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6", 0, 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5, 5", 0, 400},
      {"POST / HTTP/1.1\r\nContent-Length: 0x10", 0, 400},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999", 0, 413},
      {"POST / HTTP/1.1\r\nContent-Length: 1001", 0, 413},  // over the test maximum
      {"POST / HTTP/1.1\r\nContent-Length: 1001x", 0, 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: identity", 0, 501},
      {"POST / HTTP/1.1\r\n Content-Length: 3", 0, 400},
      {"POST /Content-Length: 3 HTTP/1.1\r\nHost: h", 0, 0},  // the request line names no header
      {"POST / HTTP/1.1\r\nX-Content-Length: 3", 0, 0},
      {"GET / HTTP/1.1\r\n: x", 0, 400},
      {"GET / HTTP/1.1\r\nHost: h\r\n:", 0, 400},
      {"GET / HTTP/1.1\r\n \t: x", 0, 400},
  };
  for (const auto& c : cases) {
    std::string headers = c.headers;
    HeaderSection result = ReadHeaderSection(headers.data(), headers.size(), 1000);
    EXPECT_EQ(result.refusal, c.refusal) << c.headers;
    if (c.refusal == 0) {
      EXPECT_EQ(result.length, c.length) << c.headers;
    }
  }
}

TEST(ReadHeaderSection, WhetherTheClientEndsTheConnection) {
  struct {
    const char* headers;
    bool closes;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: h", false},
      {"GET / HTTP/1.1\r\nConnection: close", true},
      {"GET / HTTP/1.1\r\nconnection:CLOSE ", true},
      {"GET / HTTP/1.1\r\nConnection: keep-alive, Close", true},
      {"GET / HTTP/1.1\r\nConnection: keep-alive\r\nConnection: close", true},
      {"GET / HTTP/1.1\r\nConnection: closed", false},
      {"GET / HTTP/1.1\r\nX-Connection: close", false},
      {"GET / HTTP/1.0\r\nHost: h", true},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive", false},
      {"GET / HTTP/1.0\r\nConnection: keep-alive, close", true},
      {"GET /Connection:close HTTP/1.1\r\nHost: h", false},
  };
  for (const auto& c : cases) {
    std::string headers = c.headers;
    EXPECT_EQ(ReadHeaderSection(headers.data(), headers.size(), 1000).closes, c.closes) << c.headers;
  }
  // The framed request carries it; the next one starts afresh.
  HttpLimits limits;
  std::string all = "GET /a HTTP/1.1\r\nConnection: close\r\n\r\nGET /b HTTP/1.1\r\n\r\n";
  RequestFramer framer;
  FrameResult frame = framer.Next(all.data(), all.size(), limits);
  ASSERT_EQ(frame.status, FrameStatus::kComplete);
  EXPECT_TRUE(frame.closes);
  framer.Reset();
  frame = framer.Next(all.data() + frame.length, all.size() - static_cast<size_t>(frame.length), limits);
  ASSERT_EQ(frame.status, FrameStatus::kComplete);
  EXPECT_FALSE(frame.closes);
}

TEST(RequestFramer, LinesNotEndedByCrlfAreRefusedAtOnce) {
  HttpLimits limits;
  struct {
    std::string bytes;
    FrameStatus status;
  } cases[] = {
      {"GET / HTTP/1.1\n\n", FrameStatus::kRefused},
      {"GET / HTTP/1.1\nHost: h", FrameStatus::kRefused},
      {"GET / HTTP/1.1\r\r", FrameStatus::kRefused},
      {"GET / HTTP/1.1\rHost: h\r", FrameStatus::kRefused},
      {"GET / HTTP/1.1\r\nHost: h\n\r\n", FrameStatus::kRefused},
      {"GET / HTTP/1.1\r\nHost: h\r\n\r\r", FrameStatus::kRefused},
      {"GET / HTTP/1.1\r\nHost: h\r\n\n", FrameStatus::kRefused},
      {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", FrameStatus::kRefused},
      {"\r\nGET / HTTP/1.1\r\n\r\n", FrameStatus::kComplete},
      {"\rGET / HTTP/1.1\r\n\r\n", FrameStatus::kRefused},
      // A CR at the end may yet get its LF.
      {"GET / HTTP/1.1\r", FrameStatus::kIncomplete},
      {"GET / HTTP/1.1\r\nHost: h\r\n\r", FrameStatus::kIncomplete},
      // The body is not made of lines.
      {"POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\n\n\r\ra", FrameStatus::kComplete},
  };
  for (const auto& c : cases) {
    RequestFramer framer;
    FrameResult frame = framer.Next(c.bytes.data(), c.bytes.size(), limits);
    EXPECT_EQ(frame.status, c.status) << c.bytes;
    if (frame.status == FrameStatus::kRefused) {
      EXPECT_EQ(frame.refusal, 400) << c.bytes;
    }
  }
  // Arriving a byte at a time: refused when the byte after a CR is not its LF.
  std::string bytes = "GET / HTTP/1.1\r\nHost: h\rX";
  RequestFramer framer;
  for (size_t size = 1; size < bytes.size(); ++size) {
    EXPECT_EQ(framer.Next(bytes.data(), size, limits).status, FrameStatus::kIncomplete) << size;
  }
  EXPECT_EQ(framer.Next(bytes.data(), bytes.size(), limits).status, FrameStatus::kRefused);
}

TEST(RequestFramer, EmptyLinesBeforeTheRequestLineAreSkipped) {
  HttpLimits limits;
  std::string request = "GET /a HTTP/1.1\r\n\r\n";
  struct {
    std::string before;
    size_t skip;
  } cases[] = {{"", 0}, {"\r\n", 2}, {"\r\n\r\n\n", 5}, {"\n", 1}};
  for (const auto& c : cases) {
    std::string all = c.before + request;
    RequestFramer framer;
    FrameResult frame = framer.Next(all.data(), all.size(), limits);
    ASSERT_EQ(frame.status, FrameStatus::kComplete) << c.skip;
    EXPECT_EQ(frame.skip, c.skip);
    EXPECT_EQ(frame.length, static_cast<int64_t>(request.size()));
  }
  // A CR alone may be the start of an empty line: it waits for its LF.
  RequestFramer framer;
  FrameResult frame = framer.Next("\r", 1, limits);
  EXPECT_EQ(frame.status, FrameStatus::kIncomplete);
  EXPECT_EQ(frame.skip, 0u);
  std::string rest = "\r\n" + request;
  frame = framer.Next(rest.data(), rest.size(), limits);
  EXPECT_EQ(frame.skip, 2u);
  EXPECT_EQ(frame.length, static_cast<int64_t>(request.size()));
}

TEST(RequestFramer, BytesArrivingOneAtATime) {
  HttpLimits limits;
  std::string request = "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  std::string next = "GET /n HTTP/1.1\r\n\r\n";
  std::string all = request + next;
  RequestFramer framer;
  for (size_t size = 0; size < request.size(); ++size) {
    EXPECT_EQ(framer.Next(all.data(), size, limits).status, FrameStatus::kIncomplete) << size;
  }
  FrameResult frame = framer.Next(all.data(), all.size(), limits);
  ASSERT_EQ(frame.status, FrameStatus::kComplete);
  EXPECT_EQ(frame.length, static_cast<int64_t>(request.size()));
  framer.Reset();
  frame = framer.Next(all.data() + request.size(), next.size(), limits);
  ASSERT_EQ(frame.status, FrameStatus::kComplete);
  EXPECT_EQ(frame.length, static_cast<int64_t>(next.size()));
}

TEST(RequestFramer, HeaderSectionLimit) {
  HttpLimits limits;
  limits.maxHeaderBytes = 64;
  RequestFramer framer;
  std::string fits = "GET / HTTP/1.1\r\nX: " + std::string(64 - 23, 'x') + "\r\n\r\n";
  ASSERT_EQ(fits.size(), 64u);
  EXPECT_EQ(framer.Next(fits.data(), fits.size(), limits).status, FrameStatus::kComplete);
  framer.Reset();
  std::string over = "GET / HTTP/1.1\r\nX: " + std::string(64 - 22, 'x') + "\r\n\r\n";
  FrameResult refused = framer.Next(over.data(), over.size(), limits);
  EXPECT_EQ(refused.status, FrameStatus::kRefused);
  EXPECT_EQ(refused.refusal, 431);
  framer.Reset();
  std::string endless(65, 'x');
  EXPECT_EQ(framer.Next(endless.data(), 64, limits).status, FrameStatus::kIncomplete);
  EXPECT_EQ(framer.Next(endless.data(), 65, limits).status, FrameStatus::kRefused);
}

}  // namespace
