// The daily log on vyas as a user runs it, its file on a full disk: what it cannot write it
// keeps within its byte bound too, however long the lines a page logs, counts what it drops,
// and gives the memory back once written.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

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
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";
// What the allocator keeps beside what the server holds, as for a page's memory bound.
constexpr int64_t kOverheadMiB = 64;

// Today's daily log file, named as the server names it.
std::string TodaysLogName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::strftime(name, sizeof name, "VYAS%Y%m%d.log", &local);
  return name;
}

class LogRoot : public LiveRoot {
 public:
  explicit LogRoot(const std::string& serverKeys) {
    // Each page builds and logs 96 MiB: a loaded machine must not end it at the time limit.
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " pagetimeout:120 " + serverKeys +
                " logpath:" + (*this / "logs") + " }\n vd { path:" + (*this / "www") + " files { 1:vyh } }\n}\n");
    std::filesystem::create_directories(*this / "logs");
    Write("www/quick.vyh", "@{ echo(\"quick\"); }");
  }
  std::string Page(const VyasProcess& vyas, const std::string& target) const {
    return BodyOf(vyas.Fetch(port(), "GET /" + target + " HTTP/1.1\r\nHost: t\r\n\r\n"));
  }
  std::string Log() const { return FilesText("logs"); }
};

TEST(DailyLogLive, LongLinesOnAFullDiskStayWithinTheQueuesByteBound) {
  constexpr int64_t kQueueMiB = 32;
  LogRoot root("logqueuebytes:" + std::to_string(kQueueMiB * kMiB));
  // Six lines of 16 MiB a request.
  root.Write("www/long_lines.vyh",
             "@{ var s = \"0123456789abcdef\"; while (string.Length(s) < 16777216) s = s + s; end\n"
             "log.Infor(s, s, s, s, s, s); echo(\"logged\"); }");
  const std::string logFile = root / ("logs/" + TodaysLogName());
  std::filesystem::create_symlink("/dev/full", logFile);
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  ASSERT_EQ(root.Page(vyas, "quick.vyh"), kMark + "quick");
  const int64_t start = ProcessBytes(vyas.pid(), "VmRSS");
  const bool peakKept = ResetPeak(vyas.pid());
  for (int i = 0; i < 15; ++i) ASSERT_EQ(root.Page(vyas, "long_lines.vyh"), kMark + "logged") << i;
  if (kSizesTell && peakKept) {
    const int64_t peak = ProcessBytes(vyas.pid(), "VmHWM");
    EXPECT_LE(peak - start, (kQueueMiB + kOverheadMiB) * kMiB) << "peak " << peak / kMiB << " MiB from " << start / kMiB;
  }
  // The disk has room again: the writer writes the queue at one of its next turns.
  std::filesystem::remove(logFile);
  std::string log;
  for (const auto running = vyas.WhileRunning(); log.find("entries dropped") == std::string::npos && running();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log = root.Log();
  }
  EXPECT_NE(log.find("<warnn> log queue full: "), std::string::npos);
  EXPECT_NE(log.find("<infor> !!!AppLog!!! 0123456789abcdef"), std::string::npos) << "the lines kept are written";
  if (kSizesTell) {
    EXPECT_LE(ProcessBytes(vyas.pid(), "VmRSS") - start, kQueueMiB * kMiB) << "the written lines' memory went back";
  }
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
