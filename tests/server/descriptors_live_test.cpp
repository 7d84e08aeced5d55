// vyas at the descriptor limit a login shell or a service manager gives: however many files
// and spellings of one file a crawler asks for, the files kept open take a share of the
// limit, sessions, first compiles and new files are served, and unused files are closed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/server/live_server.h"
#include "tests/server/vyas_process.h"

namespace {

using http_test::BodyOf;
using server_test::HeaderOf;
using server_test::LiveRoot;
using server_test::StatusLine;
using server_test::VyasProcess;
using server_test::WrongAnswers;

const std::string kMark = "\xEF\xBB\xBF";
constexpr int kFiles = 1100;
constexpr int kSpellings = 1200;

// Static files, a page that writes a session and one never compiled; kept files go after
// a second unused.
class CrawlRoot : public LiveRoot {
 public:
  CrawlRoot() {
    WriteConfig("config {\n server { port:" + std::to_string(port()) + " fileidle:1 }\n vd { path:" + (*this / "www") +
                " files { 1:html 2:txt 3:vyh } defaultfiles { 1:index.html } }\n}\n");
    for (int i = 0; i < kFiles; ++i) Write("www/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
    Write("www/session.vyh", "@{ session.Create(); session[\"user\"] = \"ann\"; vo.__sid__ = session.ID; echo(\"saved\"); }");
    Write("www/fresh.vyh", "@{ echo(\"compiled\"); }");
  }
};

// "/" and then, for each bit of the number, "./" or "/": one distinct spelling per number.
std::string SpellingOf(int number, const std::string& name) {
  std::string path = "/";
  for (int bit = 0; bit < 11; ++bit) path += (number >> bit & 1) != 0 ? "./" : "/";
  return path + name;
}

// The limit as a shell's "ulimit -n 1024" sets it, soft and hard.
constexpr rlimit kShellLimit{1024, 1024};

TEST(DescriptorsLive, ACrawlLeavesRoomForSessionsPagesAndNewFilesAndItsFilesGoWhenUnused) {
  CrawlRoot root;
  VyasProcess vyas({root.path()}, kShellLimit);
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  const std::vector<std::string> trace = root.TraceEntries();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "descriptor limit 1024, static files kept open at most 256, each for 1 s unused"),
            trace.end());
  const int atStart = vyas.OpenDescriptors();

  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < kFiles; ++i) files.emplace_back("/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
  EXPECT_EQ(WrongAnswers(root.port(), files, vyas.WhileRunning()), 0) << "distinct files";
  std::vector<std::pair<std::string, std::string>> spellings;
  for (int i = 0; i < kSpellings; ++i) spellings.emplace_back(SpellingOf(i, i % 2 == 0 ? "index.html" : ""), "<p>home</p>");
  EXPECT_EQ(WrongAnswers(root.port(), spellings, vyas.WhileRunning()), 0) << "spellings of one file";
  EXPECT_LE(vyas.OpenDescriptors(), atStart + 256 + 8) << "a share of the limit";

  const std::string session = vyas.Fetch(root.port(), http_test::Get("/session.vyh"));
  EXPECT_EQ(StatusLine(session), "HTTP/1.1 200 OK") << session;
  EXPECT_EQ(BodyOf(session), kMark + "saved");
  EXPECT_NE(HeaderOf(session, "Set-Cookie").find("__sid__="), std::string::npos) << session;
  const std::string compiled = vyas.Fetch(root.port(), http_test::Get("/fresh.vyh"));
  EXPECT_EQ(StatusLine(compiled), "HTTP/1.1 200 OK") << compiled;
  EXPECT_EQ(BodyOf(compiled), kMark + "compiled");
  root.Write("www/new.txt", "new");
  const std::string fresh = vyas.Fetch(root.port(), http_test::Get("/new.txt"));
  EXPECT_EQ(StatusLine(fresh), "HTTP/1.1 200 OK") << fresh;
  EXPECT_EQ(BodyOf(fresh), "new");

  // The kept files close once unused for the idle time; the log may hold its file.
  int open = vyas.OpenDescriptors();
  for (int i = 0; i < 3000 && open > atStart + 2; ++i) {
    usleep(10000);
    open = vyas.OpenDescriptors();
  }
  EXPECT_LE(open, atStart + 2) << "from " << atStart << " at the start";
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// The soft limit rises to the hard one at the start, and the share follows what was got.
TEST(DescriptorsLive, TheStartRaisesTheSoftLimitToTheHardOne) {
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < 2048) GTEST_SKIP() << "a hard limit of " << own.rlim_max << " leaves nothing to raise";
  LiveRoot root;
  VyasProcess vyas({root.path()}, rlimit{1024, own.rlim_max});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  const std::string expected = "descriptor limit " + std::to_string(own.rlim_max) + ", static files kept open at most " +
                               std::to_string(std::min<rlim_t>(own.rlim_max / 4, 1024)) + ", each for 60 s unused";
  const std::vector<std::string> trace = root.TraceEntries();
  EXPECT_NE(std::find(trace.begin(), trace.end(), expected), trace.end()) << expected;
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
