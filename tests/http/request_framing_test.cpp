// Cutting received bytes into requests, without sockets.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "http/request_framing.h"
#include "tests/http/frame_stream.h"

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
    // The third argument is the body maximum. The case "1001x" is refused with 400 and not 413, so
    // a malformed value is judged before its size. An overflowing number is refused with 413.
    HeaderSection result = ReadHeaderSection(headers.data(), headers.size(), 1000);
    EXPECT_EQ(result.refusal, c.refusal) << c.headers;
    // The length of a refused section is not checked, so only sections that are accepted have
    // their Content-Length compared.
    if (c.refusal == 0) {
      EXPECT_EQ(result.length, c.length) << c.headers;
    }
  }
}

// Connection is matched as a comma-separated token in any case, so "closed" does not count. Under
// HTTP/1.0 the connection closes unless keep-alive is named, and a close token wins even beside
// keep-alive. The request line is never read as a header.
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
  // Reset drops what the framer kept from the first request. The second request is then framed
  // from the byte after the first one's length, and its own headers decide `closes`.
  framer.Reset();
  frame = framer.Next(all.data() + frame.length, all.size() - static_cast<size_t>(frame.length), limits);
  ASSERT_EQ(frame.status, FrameStatus::kComplete);
  EXPECT_FALSE(frame.closes);
}

// A bare CR or bare LF anywhere in the head is refused with 400, without waiting for more bytes.
// One leading CRLF before the request line is an empty line to skip, but a leading bare CR
// followed by 'G' is refused.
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
  // Each call is given the whole prefix from the start of the buffer. Every prefix up to and
  // including the bare CR could still become a valid head, so all of them stay incomplete. The
  // refusal comes only when 'X' arrives where the LF should be.
  for (size_t size = 1; size < bytes.size(); ++size) {
    EXPECT_EQ(framer.Next(bytes.data(), size, limits).status, FrameStatus::kIncomplete) << size;
  }
  EXPECT_EQ(framer.Next(bytes.data(), bytes.size(), limits).status, FrameStatus::kRefused);
}

// `skip` counts the empty lines before the request line, each either CRLF or a lone LF. `length`
// leaves them out, so "\r\n\r\n\n" gives skip 5 while length stays the request's own size.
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
  // The second buffer starts with the same CR the framer has already seen. Skip becomes 2 only
  // once the LF completes the empty line.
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
  // Size 0 is included: empty input is incomplete, not refused. Every prefix short of the last
  // body byte also waits.
  for (size_t size = 0; size < request.size(); ++size) {
    EXPECT_EQ(framer.Next(all.data(), size, limits).status, FrameStatus::kIncomplete) << size;
  }
  // The buffer also holds the next request, but length covers only the first one, 40 bytes
  // including its 3-byte body.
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
  // The request line plus "X: " is 19 bytes, and 41 'x' bytes plus the two CRLFs bring it to 64.
  // The limit counts the closing blank line, so exactly 64 fits and 65 is refused with 431.
  std::string fits = "GET / HTTP/1.1\r\nX: " + std::string(64 - 23, 'x') + "\r\n\r\n";
  ASSERT_EQ(fits.size(), 64u);
  EXPECT_EQ(framer.Next(fits.data(), fits.size(), limits).status, FrameStatus::kComplete);
  framer.Reset();
  std::string over = "GET / HTTP/1.1\r\nX: " + std::string(64 - 22, 'x') + "\r\n\r\n";
  FrameResult refused = framer.Next(over.data(), over.size(), limits);
  EXPECT_EQ(refused.status, FrameStatus::kRefused);
  EXPECT_EQ(refused.refusal, 431);
  framer.Reset();
  // Bytes with no line end are still judged. 64 of them wait for more, and the 65th goes past the
  // limit and is refused.
  std::string endless(65, 'x');
  EXPECT_EQ(framer.Next(endless.data(), 64, limits).status, FrameStatus::kIncomplete);
  EXPECT_EQ(framer.Next(endless.data(), 65, limits).status, FrameStatus::kRefused);
}

// The lengths of the requests a stream frames into, then the refusal that ended it.
struct Framed {
  std::vector<int64_t> lengths;
  int32_t refusal = 0;
  // The defaulted equality compares both the lengths and the refusal, so one EXPECT_EQ checks a
  // whole stream's outcome.
  bool operator==(const Framed&) const = default;
};

// This lets gtest print a Framed value when an expectation fails.
std::ostream& operator<<(std::ostream& out, const Framed& framed) {
  out << "requests of";
  for (int64_t length : framed.lengths) out << ' ' << length;
  return out << ", refusal " << framed.refusal;
}

// Only each framed request's size and the final refusal are kept, so streams cut into different
// pieces can be compared as equal.
Framed FrameInPieces(const std::string& bytes, const std::vector<size_t>& pieces, const HttpLimits& limits) {
  const http_test::FramedStream stream = http_test::FrameStream(bytes.data(), bytes.size(), pieces, limits);
  Framed framed{{}, stream.refusal};
  for (const std::string& request : stream.requests) framed.lengths.push_back(static_cast<int64_t>(request.size()));
  return framed;
}

TEST(RequestFramer, AHeaderSectionIsJudgedAlikeWhateverPiecesItArrivesIn) {
  HttpLimits limits;
  limits.maxHeaderBytes = 8192;
  // A request line ending (CRLF) at byte `end`.
  auto line = [](size_t end) { return "GET /" + std::string(end - 16, 'a') + " HTTP/1.1\r\n"; };
  const std::string next = "GET /n HTTP/1.1\r\n\r\n";
  // The limit is 8192. A line ending past it is refused with 431 even when a bare CR or LF
  // follows, because the size is judged first. A bare CR or LF inside the limit gives 400 no
  // matter how much follows. In line(8190) + "\r\n" the head ends exactly at byte 8192, so it is
  // framed. Leading empty lines are not counted, which lets "\r\n\r\n" plus 8192 bytes pass.
  struct {
    const char* name;
    std::string bytes;
    Framed framed;
  } cases[] = {
      {"a line ending past the limit, a bare CR after it", line(8297) + "X: y\rz\r\nHost: h\r\n\r\n", {{}, 431}},
      {"a line ending past the limit, a bare LF after it", line(8297) + "X: y\n\r\n", {{}, 431}},
      {"a CR as the last byte in the limit, no LF after it", line(8191) + "\rX" + std::string(100, 'x'), {{}, 431}},
      {"a bare CR inside the limit, much after it", line(100) + "X: y\rz" + std::string(9000, 'x'), {{}, 400}},
      {"a bare LF inside the limit", line(100) + "X: y\n" + std::string(9000, 'x'), {{}, 400}},
      {"a header section ending at the limit", line(8190) + "\r\n" + next, {{8192, 19}, 0}},
      {"a header section ending a byte past it", line(8191) + "\r\n" + next, {{}, 431}},
      {"empty lines before a request are not counted", "\r\n\r\n" + line(8190) + "\r\n", {{8192}, 0}},
      {"a second request over the limit", next + line(9000) + "\r\n", {{19}, 431}},
  };
  // The fixed seed makes the random splits the same on every run, so a failing split can be
  // reproduced.
  std::mt19937 random(53);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bytes are framed in one piece, then with piece list {1}, then in 20 random splits,
    // and every result must match.
    EXPECT_EQ(FrameInPieces(c.bytes, {c.bytes.size()}, limits), c.framed);
    EXPECT_EQ(FrameInPieces(c.bytes, {1}, limits), c.framed);
    for (int split = 0; split < 20; ++split) {
      std::vector<size_t> pieces;
      // Piece sizes of 1 to 3000 are added until they cover the buffer, so the last piece may
      // reach past its end.
      for (size_t total = 0; total < c.bytes.size(); total += pieces.back()) pieces.push_back(1 + random() % 3000);
      EXPECT_EQ(FrameInPieces(c.bytes, pieces, limits), c.framed) << "split " << split;
    }
  }
}

}  // namespace
