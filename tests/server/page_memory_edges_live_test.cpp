// A page's memory bound from the moment its request is taken to its answer in the body, on
// vyas as a user runs it: the "delete" methods run once the page has stopped, native calls
// that build a large result, the session's load and writing, the output's way into the
// answer, an error quoting a visitor's long name, a redirect and cookies of large texts.
// Each page ends with its first error (or whole, within its bound), the daily log says what
// the bound refused, the server holds no more than the bound and a fixed overhead while it
// runs, and the next request is served.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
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

constexpr int64_t kBoundMiB = 64;
// What the allocator keeps beside what a page holds, as for the shapes of bench/memory/.
constexpr int64_t kOverheadMiB = 64;
constexpr int kOutputMiB = 40;

const char kSessionId[] = "0F0E0D0C-0B0A-0908-0706-050403020100";

// A session file of about mib MiB: values of 1 KiB.
std::string SessionText(int mib) {
  std::string text = "session\n{\n";
  const std::string value(1023, 'v');
  for (int i = 0; i < mib * 1024; ++i) text += "key" + std::to_string(i) + ":" + value + "\n";
  return text + "}\n";
}

std::vector<std::string> SessionFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class EdgesRoot : public LiveRoot {
 public:
  explicit EdgesRoot(const std::string& serverKeys) {
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " " + serverKeys +
                " pagetimeout:120 logpath:" + (*this / "logs") + " }\n vd { path:" + (*this / "www") +
                " files { 1:vyh } }\n}\n");
    std::filesystem::create_directories(*this / "logs");
    for (const auto& entry : std::filesystem::directory_iterator(BENCH_MEMORY_EDGES_FOLDER)) {
      std::filesystem::copy_file(entry.path(), *this / ("www/" + entry.path().filename().string()));
    }
    Write("www/quick.vyh", "@{ echo(\"quick\"); }");
  }
  // A GET, or a POST of the form when there is one.
  std::string Page(const VyasProcess& vyas, const std::string& target, const std::string& cookie = "",
                   const std::string& form = "") const {
    if (form.empty()) return vyas.Fetch(port(), "GET /" + target + " HTTP/1.1\r\nHost: t\r\n" + cookie + "\r\n");
    return vyas.Fetch(port(), "POST /" + target + " HTTP/1.1\r\nHost: t\r\n" + cookie +
                                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                  std::to_string(form.size()) + "\r\n\r\n" + form);
  }
  std::string Log() const { return FilesText("logs"); }
};

TEST(PageMemoryEdgesLive, TheBoundHoldsFromTheRequestToItsAnswer) {
  struct Shape {
    std::string target;      // a page of bench/memory_edges/ and its query
    int sessionMiB;          // a session of this size brought along; 0 for none
    std::string answer;      // how the body starts
    std::vector<std::string> logged;
    std::string status = "HTTP/1.1 200 OK";
    std::string form = "";  // posted when not empty
  };
  const std::string overdue = "page memory limit exceeded: /";
  const std::string kSessionNotSaved = "session not saved, page memory limit exceeded";
  const std::string kServerError = "HTTP/1.1 500 Internal Server Error";
  // A class picked by a visitor's name of 16 MiB of '"': the error quotes its start only, so
  // its page is small, escaped or not.
  const std::string posted = "kind=" + std::string(16 * kMiB - 5, '"');
  const std::string unknownClass = "Exception! code:[1] desc:[class ";
  const std::string quotedName = "...(" + std::to_string(posted.size() - 5) + " bytes) not exists]";
  std::string escapedName;
  for (int i = 0; i < 200; ++i) escapedName += "&quot;";
  const std::vector<Shape> shapes = {
      // "delete" methods that run once the page has stopped: each stops at the bound as page
      // code does, and the page's first error is its answer.
      {"delete_after_halt.vyh", 0, kOutOfMemory, {overdue + "delete_after_halt.vyh"}},
      {"delete_after_throw.vyh", 0, kMark + platform::AnsiToUtf8("未处理的流程跳转:4"),
       {overdue + "delete_after_throw.vyh"}},
      {"delete_after_error.vyh", 0, kMark + "Exception! code:[1] desc:[out of bound(array)]",
       {overdue + "delete_after_error.vyh"}},
      {"delete_after_out_of_memory.vyh", 0, kOutOfMemory, {overdue + "delete_after_out_of_memory.vyh"}},
      // One native call making 1 GiB of text stops at the bound, not at its end.
      {"array_text.vyh", 0, kOutOfMemory, {overdue + "array_text.vyh"}},
      {"node_text.vyh", 0, kOutOfMemory, {overdue + "node_text.vyh"}},
      // The session counts: grown without end it is not written, and the page's answer is
      // the error page that says so; brought large it is counted as it loads, and a session
      // the bound cannot hold is not loaded at all.
      {"session_grown.vyh", 0, kSessionNotSaved,
       {overdue + "session_grown.vyh", "session not saved, " + overdue + "session_grown.vyh"}, kServerError},
      {"session_emptied.vyh", 16, kSessionNotSaved,
       {overdue + "session_emptied.vyh", "session not saved, " + overdue + "session_emptied.vyh"}, kServerError},
      {"session_emptied.vyh", 40, kOutOfMemory, {"session not loaded, " + overdue + "session_emptied.vyh"}},
      {"new_posted_name.vyh", 0, kMark + unknownClass + escapedName + quotedName,
       {"page error: /new_posted_name.vyh: " + unknownClass + std::string(200, '"') + quotedName}, "HTTP/1.1 200 OK",
       posted},
      // A redirect to half the bound of '"<>', and cookies of as much ';', each of
      // whose bytes takes several in what the page makes of it, ask the bound before.
      {"redirect.vyh?mib=32", 0, kOutOfMemory, {overdue + "redirect.vyh"}},
      {"cookies.vyh?mib=32", 0, kOutOfMemory, {overdue + "cookies.vyh"}},
      // Output within the bound goes into the answer whole, never copied whole beside it.
      {"output.vyh?mib=" + std::to_string(kOutputMiB), 0, kMark, {}},
  };
  EdgesRoot root("pagememory:" + std::to_string(kBoundMiB));
  std::filesystem::create_directories(root / "session");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  ASSERT_EQ(BodyOf(root.Page(vyas, "quick.vyh")), kMark + "quick");
  const int64_t start = ProcessBytes(vyas.pid(), "VmRSS");
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.target + " with a session of " + std::to_string(shape.sessionMiB) + " MiB");
    std::string cookie;
    std::string session;
    if (shape.sessionMiB > 0) {
      session = SessionText(shape.sessionMiB);
      root.Write(std::string("session/") + kSessionId, session);
      cookie = std::string("Cookie: __sid__=") + kSessionId + "\r\n";
    }
    const bool peakKept = ResetPeak(vyas.pid());
    const std::string ended = root.Page(vyas, shape.target, cookie, shape.form);
    EXPECT_EQ(StatusLine(ended), shape.status);
    EXPECT_EQ(BodyOf(ended).rfind(shape.answer, 0), 0u) << ended.substr(0, 300);
    // Every shape but the whole output answers an error, whose page is small.
    if (shape.answer != kMark) {
      EXPECT_LT(ended.size(), size_t{64 * 1024}) << "an error page is small";
    }
    if (kSizesTell && peakKept) {
      const int64_t peak = ProcessBytes(vyas.pid(), "VmHWM");
      EXPECT_LE(peak - start, (kBoundMiB + kOverheadMiB) * kMiB) << "peak " << peak / kMiB << " MiB from " << start / kMiB;
    }
    EXPECT_EQ(BodyOf(root.Page(vyas, "quick.vyh")), kMark + "quick") << "its worker is free again";
    if (!session.empty()) {
      EXPECT_EQ(ReadWholeFile(root / (std::string("session/") + kSessionId)), session) << "the session it brought stays";
    }
  }
  std::string whole = kMark;
  std::string piece = "0123456789abcdef";
  while (piece.size() < static_cast<size_t>(kMiB)) piece += piece;
  for (int i = 0; i < kOutputMiB; ++i) whole += piece;
  whole += "\n";  // the page's last line end
  const std::string output = BodyOf(root.Page(vyas, "output.vyh?mib=" + std::to_string(kOutputMiB)));
  EXPECT_TRUE(output == whole) << "the output whole: " << output.size() << " bytes of " << whole.size();
  // No session a page past its bound changed was written.
  EXPECT_EQ(SessionFiles(root / "session"), std::vector<std::string>{kSessionId});
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  const std::string log = root.Log();
  for (const Shape& shape : shapes) {
    for (const std::string& line : shape.logged) EXPECT_NE(log.find("<error> " + line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find(overdue + "output.vyh"), std::string::npos) << "the output was within the bound";
}

}  // namespace
