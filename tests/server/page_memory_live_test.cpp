// Pages that grow one shape of data each until their memory bound stops them, on vyas as a
// user runs it: each ends with "out of memory", the server holds no more than the bound and
// a fixed overhead while it runs, and the next request is served.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/server/process_memory.h"
#include "tests/server/vyas_process.h"

namespace {

using http_test::BodyOf;
using server_test::kMiB;
using server_test::kSizesTell;
using server_test::LiveRoot;
using server_test::ProcessBytes;
using server_test::ResetPeak;
using server_test::StatusLine;
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kOutOfMemory = kMark + "Exception! code:[1] desc:[out of memory]";

constexpr int64_t kBoundMiB = 24;
// What the allocator keeps beside what a page holds: free room in its arenas, the last
// block taken before the page stopped, a few objects made while it unwinds.
constexpr int64_t kOverheadMiB = 64;

std::vector<std::string> Shapes() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(BENCH_MEMORY_FOLDER)) {
    if (entry.path().extension() == ".vyh") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The shapes of bench/memory/ and a quick page, on vyas with a small bound.
class BoundRoot : public LiveRoot {
 public:
  BoundRoot() {
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " pagememory:" + std::to_string(kBoundMiB) +
                " pagetimeout:120 logpath:" + (*this / "logs") + " }\n vd { path:" + (*this / "www") +
                " files { 1:vyh } }\n}\n");
    for (const std::string& shape : Shapes()) {
      std::filesystem::copy_file(std::string(BENCH_MEMORY_FOLDER) + "/" + shape + ".vyh", *this / ("www/" + shape + ".vyh"));
    }
    Write("www/quick.vyh", "@{ echo(\"quick\"); }");
  }
  std::string Page(const VyasProcess& vyas, const std::string& name) const {
    return vyas.Fetch(port(), "GET /" + name + ".vyh HTTP/1.1\r\nHost: t\r\n\r\n");
  }
  std::string Log() const { return FilesText("logs"); }
};

TEST(PageMemoryLive, EveryShapeOfDataEndsAtTheBoundAndTheNextRequestIsServed) {
  const std::vector<std::string> shapes = Shapes();
  ASSERT_GE(shapes.size(), 10u) << BENCH_MEMORY_FOLDER;
  BoundRoot root;
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  ASSERT_EQ(BodyOf(root.Page(vyas, "quick")), kMark + "quick");
  // Every page is measured from the server's size before the first: what one page left
  // in the allocator's arenas counts against the next.
  const int64_t start = ProcessBytes(vyas.pid(), "VmRSS");
  for (const std::string& shape : shapes) {
    SCOPED_TRACE(shape);
    const bool peakKept = ResetPeak(vyas.pid());
    const std::string ended = root.Page(vyas, shape);
    EXPECT_EQ(StatusLine(ended), "HTTP/1.1 200 OK");
    EXPECT_EQ(BodyOf(ended).rfind(kOutOfMemory, 0), 0u) << ended.substr(0, 300);
    if (kSizesTell && peakKept) {
      const int64_t peak = ProcessBytes(vyas.pid(), "VmHWM");
      EXPECT_LE(peak - start, (kBoundMiB + kOverheadMiB) * kMiB) << "peak " << peak / kMiB << " MiB from " << start / kMiB;
    }
    EXPECT_EQ(BodyOf(root.Page(vyas, "quick")), kMark + "quick") << "its worker is free again";
  }
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  const std::string log = root.Log();
  for (const std::string& shape : shapes) {
    EXPECT_NE(log.find("<error> page memory limit exceeded: /" + shape + ".vyh"), std::string::npos) << shape;
  }
}

// Each runaway page is held to its own bound while the others run beside it.
TEST(PageMemoryLive, RunawayPagesAtOnceStayWithinTheirBoundsTogether) {
  BoundRoot root;
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  ASSERT_EQ(BodyOf(root.Page(vyas, "quick")), kMark + "quick");
  const std::vector<std::string> pages{"nested", "nested", "node_tree", "objects"};
  const int64_t start = ProcessBytes(vyas.pid(), "VmRSS");
  const bool peakKept = ResetPeak(vyas.pid());
  std::vector<std::string> answers(pages.size());
  std::vector<std::thread> clients;
  for (size_t i = 0; i < pages.size(); ++i) clients.emplace_back([&, i] { answers[i] = root.Page(vyas, pages[i]); });
  for (std::thread& client : clients) client.join();
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(BodyOf(answers[i]).rfind(kOutOfMemory, 0), 0u) << pages[i] << ": " << answers[i].substr(0, 300);
  }
  if (kSizesTell && peakKept) {
    const int64_t peak = ProcessBytes(vyas.pid(), "VmHWM");
    const auto together = static_cast<int64_t>(pages.size()) * (kBoundMiB + kOverheadMiB) * kMiB;
    EXPECT_LE(peak - start, together) << "peak " << peak / kMiB << " MiB from " << start / kMiB;
  }
  EXPECT_EQ(BodyOf(root.Page(vyas, "quick")), kMark + "quick");
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
