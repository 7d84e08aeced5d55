// Static files over real sockets from a started server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/support/tmpfs_mount.h"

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

// The server started on a root of a test's own, stopped whatever the test's end.
class RunningServer {
 public:
  explicit RunningServer(const LiveRoot& root) {
    Server()->Init(root.path().c_str(), 1);
    started_ = Server()->Start() == 1;
  }
  ~RunningServer() { Server()->Stop(); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  bool started() const { return started_; }

 private:
  bool started_;
};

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

// The most the kernel may hold of a connection's unsent bytes: the largest send buffer of
// the server's socket.
size_t KernelSendBuffer() {
  std::ifstream wmem("/proc/sys/net/ipv4/tcp_wmem");
  size_t least = 0, initial = 0, largest = 4 * 1024 * 1024;
  wmem >> least >> initial >> largest;
  return largest;
}

// A small file goes out from a mapping of it. Cut in place while answers to it wait unsent
// (behind a large file the client holds back reading), it must lend them neither the zeros
// of the mapping's last page nor anything past it: the answer being sent ends with the bytes
// the file still holds and the connection closes, as for a large file.
TEST_F(StaticOverSockets, AMappedFileCutWhileAnswersWaitEndsTheConnection) {
  const size_t size = 64 * 1024;
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  // Answered at once with the small ones (all within one connection's budget of unsent
  // answers), and more than the kernel takes: the small answers wait in the server.
  const std::string lead(6 * 1024 * 1024, 'l');
  if (KernelSendBuffer() + 256 * 1024 > lead.size()) GTEST_SKIP() << "the kernel takes the lead answer whole";
  root_.Write("www/lead.png", lead);
  const struct {
    const char* what;
    size_t cut;
  } cases[] = {
      {"cut inside its last page", 65000},
      {"cut pages short", 1000},
  };
  const std::string path = root_ / "www/small.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root_.Write("www/small.txt", bytes);
    // Kept open by the server, both are answered as soon as they are read.
    ASSERT_EQ(StatusLine(Request("GET", "/small.txt")), "HTTP/1.1 200 OK");
    ASSERT_EQ(StatusLine(Request("GET", "/lead.png")), "HTTP/1.1 200 OK");
    http_test::LoopbackClient client(root_.port(), 60000, 64 * 1024);
    std::string burst = http_test::Get("/lead.png");
    for (int i = 0; i < 20; ++i) burst += http_test::Get("/small.txt");
    ASSERT_TRUE(client.Send(burst));
    while (client.buffered().find("\r\n\r\n") == std::string::npos) ASSERT_TRUE(client.Fill());
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.cut)), 0);
    ASSERT_TRUE(client.ReadToClose()) << "the server neither finished nor closed";
    const std::string first = client.ReadResponse();
    ASSERT_EQ(HeaderOf(first, "Content-Length"), std::to_string(lead.size()));
    EXPECT_TRUE(http_test::BodyOf(first) == lead);
    // The first small answer was made before the cut: its head still says the old size.
    const std::string& cutAnswer = client.buffered();
    const size_t headEnd = cutAnswer.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << "no answer after the lead";
    EXPECT_EQ(HeaderOf(cutAnswer.substr(0, headEnd + 4), "Content-Length"), std::to_string(size));
    const std::string body = cutAnswer.substr(headEnd + 4);
    EXPECT_EQ(body.size(), c.cut) << "the bytes the file still holds, and no more";
    EXPECT_TRUE(body == bytes.substr(0, body.size()));
    EXPECT_EQ(body.find('\0'), std::string::npos) << "a byte the file never held";
    EXPECT_TRUE(http_test::BodyOf(Request("GET", "/small.txt")) == bytes.substr(0, c.cut));
  }
}

// The folder redirect has a page of its own when the server has a domain: a HEAD of it is
// its head alone, so the next answer on the connection is read as itself. The error page's
// text stays off a HEAD answer too.
TEST(StaticOverSocketsWithADomain, HeadAnswersCarryNoBody) {
  LiveRoot root("domain:localhost maxfilesize:10");
  root.Write("www/style.css", "body { color: red }");
  root.Write("www/small.txt", "tiny");
  RunningServer server(root);
  ASSERT_TRUE(server.started());
  http_test::LoopbackClient client(root.port());
  ASSERT_TRUE(client.Send(http_test::Get("/shop") + "HEAD /shop HTTP/1.1\r\nHost: t\r\n\r\n" +
                          http_test::Get("/small.txt") + "HEAD /style.css HTTP/1.1\r\n\r\n"));
  const std::string get = client.ReadResponse();
  EXPECT_EQ(StatusLine(get), "HTTP/1.1 301 Moved Permanently");
  EXPECT_NE(http_test::BodyOf(get).find("<a HREF=\"http://localhost:"), std::string::npos) << get;
  const std::string head = client.ReadResponse();
  EXPECT_EQ(StatusLine(head), "HTTP/1.1 301 Moved Permanently");
  EXPECT_EQ(HeaderOf(head, "Location"), HeaderOf(get, "Location"));
  EXPECT_EQ(HeaderOf(head, "Content-Length"), "0");
  EXPECT_EQ(http_test::BodyOf(head), "");
  EXPECT_EQ(http_test::BodyOf(client.ReadResponse()), "tiny") << "the answer after the HEAD is its own";
  const std::string refused = client.ReadResponse();
  EXPECT_EQ(StatusLine(refused), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(HeaderOf(refused, "Content-Length"), "0");
  EXPECT_TRUE(client.ClosedByServer()) << "the error page's text was sent after its head";
}

// Sizes and offsets are 64 bits from the setting to the socket: a file past 4 GiB, sparse so
// that it takes no room, goes out whole with its bytes where they lie, and the connection
// goes on. Read as it arrives, never held.
TEST(StaticOverSocketsLarge, AFilePastFourGibIsSentWhole) {
  LiveRoot root("maxfilesize:6000000000");
  std::filesystem::create_directories(root / "www/large");
  // On tmpfs a hole reads from the one zero page: no page cache fills up with 5 GiB of zeros.
  TmpfsMount memory(root / "www/large", "size=1m");
  const int64_t size = int64_t{5} << 30;
  const struct {
    int64_t at;
    std::string bytes;
  } marks[] = {{0, "first"}, {(int64_t{4} << 30) + 12345, "past 4 GiB"}, {size - 4, "last"}};
  const std::string path = root / "www/large/huge.png";
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  for (const auto& mark : marks) {
    ASSERT_EQ(pwrite(fd, mark.bytes.data(), mark.bytes.size(), mark.at), static_cast<ssize_t>(mark.bytes.size()));
  }
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  RunningServer server(root);
  ASSERT_TRUE(server.started());

  http_test::LoopbackClient client(root.port());
  ASSERT_TRUE(client.Send(http_test::Get("/large/huge.png") + http_test::Get("/index.html")));
  while (client.buffered().find("\r\n\r\n") == std::string::npos) ASSERT_TRUE(client.Fill());
  const size_t headEnd = client.buffered().find("\r\n\r\n") + 4;
  EXPECT_EQ(StatusLine(client.buffered()), "HTTP/1.1 200 OK");
  ASSERT_EQ(HeaderOf(client.buffered().substr(0, headEnd), "Content-Length"), std::to_string(size));
  // Each mark is checked where it falls, in whichever pieces it arrives.
  std::string seen[std::size(marks)];
  int64_t offset = 0;
  auto take = [&](const char* data, int64_t n) {
    for (size_t i = 0; i < std::size(marks); ++i) {
      const int64_t from = std::max(offset, marks[i].at);
      const int64_t to = std::min(offset + n, marks[i].at + static_cast<int64_t>(marks[i].bytes.size()));
      if (from < to) seen[i].append(data + (from - offset), static_cast<size_t>(to - from));
    }
    offset += n;
  };
  const std::string first = client.buffered().substr(headEnd);
  take(first.data(), std::min<int64_t>(size, static_cast<int64_t>(first.size())));
  std::string rest = first.size() > static_cast<size_t>(size) ? first.substr(static_cast<size_t>(size)) : "";
  std::vector<char> chunk(1 << 20);
  while (offset < size) {
    const ssize_t n = recv(client.fd(), chunk.data(), chunk.size(), 0);
    ASSERT_GT(n, 0) << "the answer ended at " << offset;
    const int64_t used = std::min<int64_t>(n, size - offset);
    take(chunk.data(), used);
    rest.append(chunk.data() + used, static_cast<size_t>(n - used));
  }
  for (size_t i = 0; i < std::size(marks); ++i) EXPECT_EQ(seen[i], marks[i].bytes) << "at " << marks[i].at;
  // The next answer follows the last byte.
  std::string after = rest;
  while (after.find("<p>home</p>") == std::string::npos) {
    char more[4096];
    const ssize_t n = recv(client.fd(), more, sizeof more, 0);
    ASSERT_GT(n, 0) << after;
    after.append(more, static_cast<size_t>(n));
  }
  EXPECT_EQ(StatusLine(after), "HTTP/1.1 200 OK");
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
