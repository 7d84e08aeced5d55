// Long pipelined bursts on a started server: past the thousand requests a connection may
// have outstanding, static files and pages are still answered, each once and in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/support/test_files.h"

namespace {

using http_test::BodyOf;
using http_test::LoopbackClient;
using server_test::Server;

const std::string kMark = "\xEF\xBB\xBF";

// Static files in "www", the page "count.vyh" that logs and echoes its form field n.
class PipelinedBursts : public testing::Test {
 protected:
  void SetUp() override {
    root_.WriteConfig("config {\n server { port:" + std::to_string(root_.port()) + " logpath:" + (root_ / "logs") +
                      " }\n vd { path:" + (root_ / "www") + " files { 1:vyh 2:txt } }\n}\n");
    for (int i = 0; i < 10; ++i) root_.Write("www/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    root_.Write("www/count.vyh", "@{ log.Infor(\"counted \" + vo.n); echo(vo.n); }");
    Server()->Init(root_.path().c_str(), 1);
    ASSERT_EQ(Server()->Start(), 1);
  }
  void TearDown() override { Server()->Stop(); }

  // How often each n was logged as counted, once the server has stopped.
  std::map<int, int> Counted() {
    Server()->Stop();
    std::map<int, int> counted;
    const std::string marker = "!!!AppLog!!! counted ";
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "logs")) {
      const std::string log = ReadWholeFile(entry.path());
      for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
        ++counted[std::atoi(log.c_str() + at + marker.size())];
      }
    }
    return counted;
  }

  server_test::LiveRoot root_;
};

std::string Post(int n) {
  const std::string body = "n=" + std::to_string(n);
  return "POST /count.vyh HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(PipelinedBursts, FiveThousandFilesInOneWriteAreAnsweredInOrder) {
  constexpr int kCount = 5000;
  std::string all;
  for (int i = 0; i < kCount; ++i) all += "GET /f" + std::to_string(i % 10) + ".txt HTTP/1.1\r\nHost: t\r\n\r\n";
  LoopbackClient client(root_.port());
  // Sent while the answers are read: the server stops reading the client past a thousand
  // outstanding requests until it reads.
  std::jthread sender([&] { EXPECT_TRUE(client.Send(all)); });
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(BodyOf(client.ReadResponse()), "file " + std::to_string(i % 10)) << "answer " << i;
  }
}

TEST_F(PipelinedBursts, EveryPostOfALongBurstRunsOnceAndIsAnsweredInOrder) {
  struct {
    const char* name;
    std::vector<int> writes;  // requests in each write, 10 ms apart
  } cases[] = {
      {"1500 in one write", {1500}},
      {"999, then 20 more while the first run", {999, 20}},
  };
  int first = 0;
  std::vector<int> sent;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackClient client(root_.port());
    std::jthread sender([&, first] {
      int n = first;
      for (int count : c.writes) {
        std::string burst;
        for (int i = 0; i < count; ++i) burst += Post(n++);
        EXPECT_TRUE(client.Send(burst));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    int total = 0;
    for (int count : c.writes) total += count;
    for (int i = 0; i < total; ++i) {
      ASSERT_EQ(BodyOf(client.ReadResponse()), kMark + std::to_string(first + i)) << "answer " << i;
      sent.push_back(first + i);
    }
    first += total;
  }
  const std::map<int, int> counted = Counted();
  EXPECT_EQ(counted.size(), sent.size());
  for (int n : sent) {
    auto found = counted.find(n);
    ASSERT_TRUE(found != counted.end() && found->second == 1) << "request " << n;
  }
}

}  // namespace
