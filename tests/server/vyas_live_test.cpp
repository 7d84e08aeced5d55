// vyas as a user runs it: bad input ends with a message and status 1; a good root folder
// is served until a signal stops it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/server/live_server.h"
#include "tests/server/page_root.h"
#include "tests/server/vyas_process.h"
#include "tests/support/listening_addresses.h"
#include "tests/support/self_making_classes.h"
#include "tests/support/tmpfs_mount.h"
#include "tests/support/vyrun_process.h"

namespace {

using http_test::BodyOf;
using http_test::LoopbackClient;
using server_test::Fetch;
using server_test::HeaderOf;
using server_test::LiveRoot;
using server_test::PageRoot;
using server_test::StatusLine;
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Vyas, ServesARootFolderUntilAskedToStop) {
  LiveRoot root;
  root.Write("www/style.css", "p {}");
  VyasProcess vyas({root.path()});
  const std::string url = "http://127.0.0.1:" + std::to_string(root.port()) + "/";
  ASSERT_TRUE(vyas.WaitForOutput(url)) << vyas.err();
  EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/style.css"))), "HTTP/1.1 200 OK");
  EXPECT_TRUE(std::filesystem::is_directory(root / "session"));
  EXPECT_TRUE(std::filesystem::is_directory(root / "logs"));

  vyas.Signal(SIGHUP);
  EXPECT_TRUE(vyas.WaitForOutput("page caches emptied"));
  EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/style.css"))), "HTTP/1.1 200 OK") << "still serving";
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  EXPECT_NE(vyas.out().find("stopped"), std::string::npos);
  EXPECT_EQ(root.TraceEntries().back(), "RevUzar已经停止");
}

TEST(Vyas, SigintStopsToo) {
  LiveRoot root;
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  vyas.Signal(SIGINT);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// Tells when someone opens the file: a page that opens it has begun.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_CLOEXEC)) {
    inotify_add_watch(fd_, path.c_str(), IN_OPEN);
  }
  ~OpenWatch() { close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // False when nobody opened the file within 10 s.
  bool Opened() const {
    pollfd ready{fd_, POLLIN, 0};
    return poll(&ready, 1, 10000) == 1;
  }

 private:
  int fd_;
};

// SIGTERM: nothing new is accepted, an idle connection closes, the page already running is
// answered whole and ends its connection, and a request sent after the signal is not run.
TEST(Vyas, SigtermAnswersThePageRunningAndRunsNothingNew) {
  PageRoot root;
  root.Write("www/style.css", "p {}");
  // The page runs until the file "release" exists.
  root.Write("started", "");
  const OpenWatch started(root / "started");
  root.Write("www/slow.vyh", "@{ file.Open(\"" + (root / "started") + "\"); while (!file.Open(\"" + (root / "release") +
                                 "\")) end echo(\"whole\"); }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  LoopbackClient running(root.port());
  ASSERT_TRUE(running.Send(http_test::Get("/slow.vyh")));
  ASSERT_TRUE(started.Opened()) << "the page runs";
  // Connections go to the network threads in turn, one thread per processor: with as many
  // idle ones, each thread has one, and once all are closed every thread has seen the stop.
  cpu_set_t processors;
  ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
  std::vector<std::unique_ptr<LoopbackClient>> idle;
  for (int i = 0; i < CPU_COUNT(&processors); ++i) {
    idle.push_back(std::make_unique<LoopbackClient>(root.port()));
    ASSERT_TRUE(idle.back()->Send(http_test::Get("/style.css")));
    ASSERT_EQ(StatusLine(idle.back()->ReadResponse()), "HTTP/1.1 200 OK");
  }

  vyas.Signal(SIGTERM);
  for (auto& client : idle) EXPECT_TRUE(client->ClosedByServer());
  EXPECT_FALSE(LoopbackClient(root.port()).connected());
  ASSERT_TRUE(running.Send(http_test::Get("/style.css")));
  root.Write("release", "");
  const std::string page = running.ReadResponse();
  EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK");
  EXPECT_EQ(BodyOf(page), kMark + "whole");
  EXPECT_EQ(HeaderOf(page, "Connection"), "close");
  EXPECT_TRUE(running.ClosedByServer()) << "the request sent after the signal is not read";
  running.Close();
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

std::string GetWithSession(const std::string& path, const std::string& id) {
  return "GET " + path + " HTTP/1.1\r\nHost: t\r\nCookie: __sid__=" + id + "\r\n\r\n";
}

// Entries named like sessions that whoever shares the session folder could plant: each is
// no session, and requests carrying its id, many at once, neither wait on it nor keep other
// script pages waiting.
TEST(Vyas, SessionEntriesThatAreNoFilesGiveNoSessionAndHoldNoWorker) {
  PageRoot root;
  root.Write("www/who.vyh", "@{ echo(\"[\" + session.ID + \"]\"); }");
  root.Write("elsewhere/secret", "session\n{\nk:secret\n}\n");
  const std::string pipe = root / "elsewhere/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(root / "session");
  const std::string fifoId = "00000000-0000-4000-8000-000000000001";
  struct Entry {
    const char* kind;
    std::string id;
    bool planted;
  };
  const auto at = [&](const std::string& id) { return root / ("session/" + id); };
  std::vector<Entry> entries = {
      {"a FIFO", fifoId, mkfifo(at(fifoId).c_str(), 0600) == 0},
      {"a folder", "00000000-0000-4000-8000-000000000002", false},
      {"a link to a FIFO", "00000000-0000-4000-8000-000000000003", false},
      {"a link to a session file", "00000000-0000-4000-8000-000000000004", false},
      {"a device", "00000000-0000-4000-8000-000000000005", false},
  };
  entries[1].planted = mkdir(at(entries[1].id).c_str(), 0700) == 0;
  entries[2].planted = symlink(pipe.c_str(), at(entries[2].id).c_str()) == 0;
  entries[3].planted = symlink((root / "elsewhere/secret").c_str(), at(entries[3].id).c_str()) == 0;
  // Only where the test may make a device: as /dev/zero, whose size reads as 0.
  entries[4].planted = mknod(at(entries[4].id).c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();

  for (const Entry& entry : entries) {
    if (!entry.planted) {
      EXPECT_STREQ(entry.kind, "a device") << "cannot plant it";
      continue;
    }
    const std::string page = Fetch(root.port(), GetWithSession("/who.vyh", entry.id));
    ASSERT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << entry.kind;
    EXPECT_EQ(BodyOf(page), kMark + "[]") << entry.kind << " is no session";
  }
  cpu_set_t processors;
  ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < std::max(24, 3 * CPU_COUNT(&processors)); ++i) {
    clients.push_back(std::make_unique<LoopbackClient>(root.port()));
    ASSERT_TRUE(clients.back()->Send(GetWithSession("/who.vyh", fifoId)));
  }
  for (auto& client : clients) ASSERT_EQ(BodyOf(client->ReadResponse()), kMark + "[]") << "all at once";
  EXPECT_EQ(BodyOf(root.Get("/who.vyh")), kMark + "[]") << "script pages still run";
  const int writer = open(at(fifoId).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const int error = errno;
  if (writer >= 0) close(writer);
  EXPECT_TRUE(writer < 0 && error == ENXIO) << "no worker holds the FIFO open for reading";
  EXPECT_EQ(ReadWholeFile(root / "elsewhere/secret"), "session\n{\nk:secret\n}\n");
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// A page is compiled again when it or a file it includes changed, to the file system's
// fraction of a second, also across a restart; a compiled file made from the files as they
// are is used as it is.
TEST(Vyas, PagesFollowTheirSourcesAndIncludes) {
  PageRoot root;
  root.Write("www/head.inc", "one");
  root.Write("www/page.vyh", "#import<head.inc>#|page");
  // The compiled file at .100 of a second, an edit 8 ms later within the same second.
  const time_t second = std::time(nullptr) - 10;
  const timespec compiledAt{second, 100000000};
  const timespec editedAt{second, 108000000};
  {
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    EXPECT_EQ(BodyOf(root.Get("/page.vyh")), kMark + "one|page");
    root.SetTime("www/page.vyhc", compiledAt);
    root.Write("www/page.vyh", "#import<head.inc>#|page two");
    root.SetTime("www/page.vyh", editedAt);
    EXPECT_EQ(BodyOf(root.Get("/page.vyh")), kMark + "one|page two") << "the page, edited in the same second";
    root.Write("www/head.inc", "two");
    EXPECT_EQ(BodyOf(root.Get("/page.vyh")), kMark + "two|page two") << "an include";
    vyas.Signal(SIGTERM);
    ASSERT_EQ(vyas.Wait(), 0);
  }
  root.SetTime("www/page.vyh", {second - 1, 0});
  root.SetTime("www/page.vyhc", compiledAt);
  root.Write("www/head.inc", "three");
  root.SetTime("www/head.inc", editedAt);
  {
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    EXPECT_EQ(BodyOf(root.Get("/page.vyh")), kMark + "three|page two") << "an include edited while stopped";
    vyas.Signal(SIGTERM);
    ASSERT_EQ(vyas.Wait(), 0);
  }
  // Nothing changed while stopped: the compiled file is what serves.
  const ino_t compiled = root.Inode("www/page.vyhc");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  EXPECT_EQ(BodyOf(root.Get("/page.vyh")), kMark + "three|page two");
  EXPECT_EQ(root.Inode("www/page.vyhc"), compiled) << "not written again";
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0);
}

// A page replaced by text of another size or time is compiled again, whatever its new time:
// older (as "tar x", "rsync -a" or "cp -p" leave it), the same, later, or the compiled page's
// own; while it runs, after a SIGHUP and after a restart. Where the time changes the text
// keeps its size, so the time alone shows the change. Pages deployed as compiled pages
// alone still run.
TEST(Vyas, AChangedPageIsCompiledAgainWhateverItsNewTime) {
  const time_t start = std::time(nullptr) - 7200;
  const struct {
    const char* what;
    // The new text's time from the time of the text it replaces and its compiled page's.
    timespec (*time)(const timespec& replaced, const timespec& compiled);
    bool resized;  // each new text one byte longer than the last
  } cases[] = {
      {"older", [](const timespec& replaced, const timespec&) { return timespec{replaced.tv_sec - 3600, 0}; }, false},
      {"the same", [](const timespec& replaced, const timespec&) { return replaced; }, true},
      {"later", [](const timespec& replaced, const timespec&) { return timespec{replaced.tv_sec + 600, 5}; }, false},
      {"the compiled page's", [](const timespec&, const timespec& compiled) { return compiled; }, false},
  };
  for (const auto& c : cases) {
    PageRoot root;
    // The text the page echoes: B, C, D in turn, or BB, CCC, DDDD.
    const auto replace = [&](char letter) {
      const timespec replaced = root.Time("www/st.vyh");
      const timespec compiled = root.Time("www/st.vyhc");
      const std::string text(c.resized ? letter - 'A' + 1 : 1, letter);
      root.Write("www/st.vyh", "@{ echo(\"" + text + "\"); }");
      root.SetTime("www/st.vyh", c.time(replaced, compiled));
      return kMark + text;
    };
    root.Write("www/st.vyh", "@{ echo(\"A\"); }");
    root.SetTime("www/st.vyh", {start, 0});
    {
      VyasProcess vyas({root.path()});
      ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
      EXPECT_EQ(BodyOf(root.Get("/st.vyh")), kMark + "A") << c.what;
      const std::string b = replace('B');
      EXPECT_EQ(BodyOf(root.Get("/st.vyh")), b) << c.what << ", while running";
      const std::string cc = replace('C');
      vyas.Signal(SIGHUP);
      ASSERT_TRUE(vyas.WaitForOutput("page caches emptied"));
      EXPECT_EQ(BodyOf(root.Get("/st.vyh")), cc) << c.what << ", after a SIGHUP";
      vyas.Signal(SIGTERM);
      ASSERT_EQ(vyas.Wait(), 0);
    }
    const std::string d = replace('D');
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    EXPECT_EQ(BodyOf(root.Get("/st.vyh")), d) << c.what << ", after a restart";
    vyas.Signal(SIGTERM);
    ASSERT_EQ(vyas.Wait(), 0);
  }
  PageRoot root;
  root.Write("www/st.vyh", "@{ echo(\"deployed\"); }");
  {
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    EXPECT_EQ(BodyOf(root.Get("/st.vyh")), kMark + "deployed");
    vyas.Signal(SIGTERM);
    ASSERT_EQ(vyas.Wait(), 0);
  }
  std::filesystem::remove(root / "www/st.vyh");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  EXPECT_EQ(BodyOf(root.Get("/st.vyh")), kMark + "deployed") << "from the compiled page alone";
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0);
}

// A page whose objects make themselves without end runs out of call depth, not out of the
// worker's stack: each gets its error page, on either form, and the server goes on serving.
TEST(Vyas, PagesWhoseObjectsMakeThemselvesGetTheirErrorAndTheServerGoesOn) {
  PageRoot root;
  root.Write("www/ok.vyh", "@{ echo(\"ok\"); }");
  const auto& table = test_support::SelfMakingClassesTable();
  for (size_t i = 0; i < table.size(); ++i) {
    root.Write("www/page" + std::to_string(i) + ".vyh", test_support::SelfMakingPage(table[i]));
  }
  for (const bool plain : {false, true}) {
    if (plain) setenv("VY_PLAIN_TREE", "1", 1);
    VyasProcess vyas({root.path()});
    unsetenv("VY_PLAIN_TREE");
    ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
    for (size_t i = 0; i < table.size(); ++i) {
      const std::string page = root.Get("/page" + std::to_string(i) + ".vyh");
      EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 OK") << table[i].what;
      EXPECT_NE(BodyOf(page).find("desc:[call stack overflow]"), std::string::npos) << table[i].what << ": " << page;
      EXPECT_EQ(BodyOf(root.Get("/ok.vyh")), kMark + "ok") << "after " << table[i].what;
    }
    vyas.Signal(SIGTERM);
    EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  }
}

// Pages that recurse through each kind of call (plain, method, __call, __call2, ToString,
// initialisers) and a chain of 20,000 objects whose every "delete" lets go of the next give,
// on the 8 MiB stacks of a server's workers, the output they give the engine's own tests: on
// either form, compiled afresh and loaded from the compiled page the first run saved.
TEST(Vyas, CallsThroughObjectsReachTheDepthLimitOnWorkerStacks) {
  PageRoot root;
  const std::vector<std::string> pages{"call_depth", "call_depth_objects"};
  for (const std::string& page : pages) {
    root.Write("www/" + page + ".vyh", ReadWholeFile(std::string(GOLDEN_PAGES_DIR) + "/" + page + ".vyh"));
  }
  // A worker's stack is the size the process starts with. An unoptimised sanitizer build
  // takes several times the stack per call and runs under a larger one.
  rlimit stack{};
  ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
  rlimit worker = stack;
  if (!kSanitized) worker.rlim_cur = rlim_t{8} << 20;
  ASSERT_EQ(setrlimit(RLIMIT_STACK, &worker), 0);
  for (const bool plain : {false, true}) {
    for (const std::string& page : pages) std::filesystem::remove(root / ("www/" + page + ".vyhc"));
    for (const char* how : {"compiled", "saved"}) {
      if (plain) setenv("VY_PLAIN_TREE", "1", 1);
      VyasProcess vyas({root.path()});
      unsetenv("VY_PLAIN_TREE");
      ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
      for (const std::string& page : pages) {
        EXPECT_EQ(std::filesystem::exists(root / ("www/" + page + ".vyhc")), std::string(how) == "saved") << page;
        EXPECT_EQ(BodyOf(root.Get("/" + page + ".vyh")),
                  kMark + ReadWholeFile(std::string(GOLDEN_PAGES_DIR) + "/" + page + ".out"))
            << page << ", " << how << (plain ? ", plain tree" : ", executable form");
      }
      vyas.Signal(SIGTERM);
      EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
    }
  }
  setrlimit(RLIMIT_STACK, &stack);
}

TEST(Vyas, BadInputGetsAMessageAndStatusOne) {
  struct Case {
    const char* label;
    void (*prepare)(const LiveRoot& root);
    std::string message;
  };
  const Case cases[] = {
      {"no VYAS.cfg", [](const LiveRoot& root) { std::filesystem::remove(root / "VYAS.cfg"); },
       "VYAS.cfg: No such file or directory"},
      {"VYAS.cfg is a folder",
       [](const LiveRoot& root) {
         std::filesystem::remove(root / "VYAS.cfg");
         std::filesystem::create_directory(root / "VYAS.cfg");
       },
       "VYAS.cfg: it is a folder"},
      {"a configuration that stops",
       [](const LiveRoot& root) { root.WriteConfig("config {\n server {\n  port 80\n }\n}\n"); },
       "VYAS.cfg stops parsing at line 3"},
      {"a log folder that cannot be made",
       [](const LiveRoot& root) {
         root.Write("file", "");
         root.WriteConfig("config { server { port:" + std::to_string(root.port()) + " logpath:" + root / "file/logs" +
                          " } }");
       },
       "/file/logs: Not a directory"},
      {"a session folder that cannot be made",
       [](const LiveRoot& root) {
         root.Write("file", "");
         root.WriteConfig("config { server { port:" + std::to_string(root.port()) + " sessionpath:" +
                          root / "file/sessions" + " } }");
       },
       "/file/sessions: Not a directory"},
      {"a session folder where no folder can be",
       [](const LiveRoot& root) {
         root.WriteConfig("config { server { port:" + std::to_string(root.port()) + " sessionpath:/proc/nope/s } }");
       },
       "cannot make the session folder /proc/nope/s: No such file or directory"},
      {"a port above the range", [](const LiveRoot& root) { root.WriteConfig("config { server { port:65536 } }"); },
       "port 65536 is out of range (0 to 65535)"},
      {"a port below the range", [](const LiveRoot& root) { root.WriteConfig("config { server { port:-1 } }"); },
       "port -1 is out of range (0 to 65535)"},
      {"a bind address that is no IPv4 address",
       [](const LiveRoot& root) { root.WriteConfig("config { server { port:0 bindaddress:localhost } }"); },
       "bindaddress localhost is not a dotted IPv4 address"},
      // 192.0.2.1 is kept for documentation: no machine has it.
      {"a bind address of another machine",
       [](const LiveRoot& root) { root.WriteConfig("config { server { port:0 bindaddress:192.0.2.1 } }"); },
       "cannot start the server on 192.0.2.1 port 0: the address is not one of this machine's"},
      {"no mime_types.txt", [](const LiveRoot& root) { std::filesystem::remove(root / "mime_types.txt"); },
       "mime_types.txt: No such file or directory"},
      // Opening a FIFO would wait for a writer that never comes.
      {"VYAS.cfg is a FIFO",
       [](const LiveRoot& root) {
         std::filesystem::remove(root / "VYAS.cfg");
         ASSERT_EQ(mkfifo((root / "VYAS.cfg").c_str(), 0600), 0);
       },
       "VYAS.cfg: it is not a regular file"},
      {"mime_types.txt is a FIFO",
       [](const LiveRoot& root) {
         std::filesystem::remove(root / "mime_types.txt");
         ASSERT_EQ(mkfifo((root / "mime_types.txt").c_str(), 0600), 0);
       },
       "mime_types.txt: it is not a regular file"},
  };
  for (const Case& c : cases) {
    LiveRoot root;
    c.prepare(root);
    VyasProcess vyas({root.path()});
    EXPECT_EQ(vyas.Wait(), 1) << c.label;
    EXPECT_NE(vyas.err().find(c.message), std::string::npos) << c.label << ": " << vyas.err();
    EXPECT_EQ(vyas.out(), "") << c.label;
  }
  VyasProcess missing({"/nonexistent/root"});
  EXPECT_EQ(missing.Wait(), 1);
  EXPECT_NE(missing.err().find("/nonexistent/root"), std::string::npos);
  VyasProcess extra({"a", "b"});
  EXPECT_EQ(extra.Wait(), 1);
  EXPECT_NE(extra.err().find("usage: vyas [ROOT]"), std::string::npos);
}

// Root writes whatever a folder's permission bits say: for root the folder is a file system
// mounted read-only, as a disk that refuses writes would be.
TEST(Vyas, ASessionFolderThatCannotBeWrittenStopsTheStart) {
  LiveRoot root;
  const std::string sessions = root / "session";
  std::filesystem::create_directory(sessions);
  std::unique_ptr<TmpfsMount> readOnly;
  std::string reason = "Permission denied";
  if (geteuid() == 0) {
    readOnly = std::make_unique<TmpfsMount>(sessions, "size=4k", MS_RDONLY);
    if (!readOnly->mounted()) GTEST_SKIP() << "root, and no read-only file system can be mounted here";
    reason = "Read-only file system";
  } else {
    ASSERT_EQ(chmod(sessions.c_str(), 0555), 0);
  }
  VyasProcess vyas({root.path()});
  EXPECT_EQ(vyas.Wait(), 1);
  EXPECT_NE(vyas.err().find("cannot write in the session folder " + sessions + ": " + reason), std::string::npos)
      << vyas.err();
  EXPECT_EQ(vyas.out(), "");
}

TEST(Vyas, APortTheSystemPicksIsTheOnePrinted) {
  for (const std::string port : {"0", "any"}) {
    LiveRoot root;
    root.WriteConfig("config { server { port:" + port + " } vd { path:" + (root / "www") + " files { 1:html } } }");
    VyasProcess vyas({root.path()});
    ASSERT_TRUE(vyas.WaitForOutput("/\n")) << port << ": " << vyas.err();
    const std::string out = vyas.out();
    const std::string url = "http://127.0.0.1:";
    ASSERT_NE(out.find(url), std::string::npos) << out;
    const int printed = std::atoi(out.c_str() + out.find(url) + url.size());
    EXPECT_NE(printed, 0) << port;
    EXPECT_EQ(StatusLine(Fetch(printed, http_test::Get("/index.html"))), "HTTP/1.1 200 OK") << port << ": " << out;
    vyas.Signal(SIGTERM);
    EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
  }
}

// An application that will serve nothing is named at the start, which goes on. VYAS.cfg is
// code page 936 text: a folder name saved in UTF-8 names another folder.
TEST(Vyas, AnApplicationWithoutItsFolderIsNamedAtTheStart) {
  LiveRoot root;
  root.Write("file", "");
  std::filesystem::create_directory(root / platform::AnsiToUtf8("中文"));
  root.WriteConfig("config {\n server { port:" + std::to_string(root.port()) + " }\n" +
                   " vd { path:" + (root / "www") + " files { 1:html } }\n" +
                   " vd { name:gone path:" + (root / "gone") + " files { 1:html } }\n" +
                   " vd { name:file path:" + (root / "file") + " files { 1:html } }\n" +
                   " vd { name:bare files { 1:html } }\n" +
                   " vd { name:relative path:www files { 1:html } }\n" +
                   " vd { name:gbk path:" + (root / "中文") + " files { 1:html } }\n" +
                   " vd { name:utf8 path:" + (root / platform::AnsiToUtf8("中文")) + " files { 1:html } }\n}\n");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/index.html"))), "HTTP/1.1 200 OK") << "it still serves";
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0);
  const std::string utf8Read = platform::AnsiToUtf8(platform::AnsiToUtf8("中文"));  // its bytes read as GBK
  EXPECT_EQ(vyas.err(), "vyas: warning: application \"gone\": " + (root / "gone") + " is missing\n"
                        "vyas: warning: application \"file\": " + (root / "file") + " is not a folder\n"
                        "vyas: warning: application \"bare\" has no path: it serves nothing\n"
                        "vyas: warning: application \"utf8\": " + (root / utf8Read) +
                        " is missing (VYAS.cfg is read as code page 936)\n"
                        "vyas: warning: listening on every interface of this machine, reachable from other "
                        "machines (bindaddress:127.0.0.1 in VYAS.cfg serves this machine only)\n");
}

// The redirect to an application named without its final "/" names it as the client did,
// escaped where a header or a path must be, and the port the server really listens on.
// Followed, it reaches that application: a second byte that reads as "\\" or a "#" in a name
// is escaped too.
TEST(Vyas, TheRedirectToAnApplicationNamesItAsSentAndTheRealPort) {
  LiveRoot root;
  const struct {
    std::string name;  // as VYAS.cfg writes it: 乗 is 81 5C, "#" starts a comment
    std::string folder;
  } apps[] = {{"中文", "app"}, {"乗", "backslash"}, {"\"a#b\"", "hash"}};
  std::string config = "config { server { port:0 domain:localhost }";
  for (const auto& app : apps) {
    root.Write(app.folder + "/index.html", app.folder);
    config += " vd { name:" + app.name + " path:" + (root / app.folder) + " files { 1:html } " +
              "defaultfiles { 1:index.html } }";
  }
  root.WriteConfig(config + " }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("/\n")) << vyas.err();
  const std::string out = vyas.out();
  const std::string url = "http://127.0.0.1:";
  const int port = std::atoi(out.c_str() + out.find(url) + url.size());
  const std::string origin = "http://localhost:" + std::to_string(port);
  const struct {
    const char* what;
    std::string target;
    std::string location;
    std::string app;  // its index page's text
  } cases[] = {
      {"UTF-8 escapes, as browsers send", "/%E4%B8%AD%E6%96%87", origin + "/%E4%B8%AD%E6%96%87/", "app"},
      {"code page 936 escapes and a query", "/%D6%D0%CE%C4?q=%E4%B8%AD&r=1", origin + "/%D6%D0%CE%C4/?q=%E4%B8%AD&r=1",
       "app"},
      {"raw bytes", "/中文?q=中", origin + "/%D6%D0%CE%C4/?q=%D6%D0", "app"},
      {"a raw character ending in the backslash's byte", "/乗", origin + "/%81%5C/", "backslash"},
      {"a raw \"#\"", "/a#b", origin + "/a%23b/", "hash"},
  };
  for (const auto& c : cases) {
    const std::string response = Fetch(port, http_test::Get(c.target));
    EXPECT_EQ(StatusLine(response), "HTTP/1.1 301 Moved Permanently") << c.what;
    const std::string location = HeaderOf(response, "Location");
    EXPECT_EQ(location, c.location) << c.what;
    if (location.rfind(origin, 0) != 0) continue;
    const std::string followed = Fetch(port, http_test::Get(location.substr(origin.size())));
    EXPECT_EQ(StatusLine(followed), "HTTP/1.1 200 OK") << c.what;
    EXPECT_EQ(BodyOf(followed), c.app) << c.what;
  }
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// A node behind a TLS proxy of its own machine: it listens on the address it names alone and
// marks its cookies Secure; at SIGTERM its kept-alive connection takes one more request,
// answered as its last, and the stop ends once that connection is closed, long before the
// idle time.
TEST(Vyas, TheSettingsOfANodeBehindAProxyReachTheServer) {
  LiveRoot root;
  const std::string port = std::to_string(root.port());
  root.Write("www/set.vyh", "@{ vo.k = 1; echo(\"set\"); }");
  root.WriteConfig("config { server { port:" + port + " bindaddress:\"127.0.0.1\" securecookies:1 stopidle:60 }" +
                   " vd { path:" + (root / "www") + " files { 1:vyh } } }");
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("at http://127.0.0.1:" + port + "/\n")) << vyas.err();
  EXPECT_EQ(test_support::ListeningAddresses(root.port()), std::vector<std::string>{"0100007F"});
  LoopbackClient kept(root.port());
  ASSERT_TRUE(kept.Send(http_test::Get("/set.vyh")));
  const std::string first = kept.ReadResponse();
  EXPECT_EQ(HeaderOf(first, "Set-Cookie"), "k=1;path=/;httponly;secure") << first;
  EXPECT_EQ(HeaderOf(first, "Connection"), "keep-alive");

  vyas.Signal(SIGTERM);
  bool closed = false;
  for (int i = 0; i < 1000 && !closed; ++i) {
    closed = !LoopbackClient(root.port(), 2000).connected();
    if (!closed) usleep(10000);
  }
  ASSERT_TRUE(closed) << "the listener closes first";
  ASSERT_TRUE(kept.Send(http_test::Get("/set.vyh")));
  const std::string last = kept.ReadResponse();
  EXPECT_EQ(BodyOf(last), kMark + "set");
  EXPECT_EQ(HeaderOf(last, "Connection"), "close") << last;
  EXPECT_TRUE(kept.ClosedByServer());
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// The start says what pages will lack, and the server starts all the same: a library of the
// server's that cannot be loaded (missing, or the MariaDB client library it needs unusable)
// is named with the loader's reason; listening on every interface is said too, since the
// line names 127.0.0.1 alone.
TEST(Vyas, ItsStartNamesAMissingLibraryAndEveryInterface) {
  const std::filesystem::path bin = std::filesystem::path(VYAS_PATH).parent_path();
  const std::vector<std::string> libraries = {"libvyws.so", "libvyhttp.so", "libvyscript.so", "libvybase.so",
                                              "libvydb.so"};
  const std::string everyInterface =
      "vyas: warning: listening on every interface of this machine, reachable from other machines "
      "(bindaddress:127.0.0.1 in VYAS.cfg serves this machine only)\n";
  const struct {
    const char* what;
    std::string serverKeys;
    std::string left;           // a library not beside vyas
    bool unusableClient;        // an empty libmariadb.so.3 found first
    std::vector<std::string> said;  // on stderr, in order
  } cases[] = {
      {"everything there, one address", "bindaddress:127.0.0.1", "", false, {}},
      {"every interface", "", "", false, {everyInterface}},
      {"no libvydb.so", "bindaddress:127.0.0.1", "libvydb.so", false,
       {"vyas: warning: cannot load libvydb.so (", "): pages cannot reach a database"}},
      {"no libvybase.so", "bindaddress:127.0.0.1", "libvybase.so", false,
       {"vyas: warning: cannot load libvybase.so (", "): pages have no string, array"}},
      {"an unusable MariaDB client", "bindaddress:127.0.0.1", "", true,
       {"vyas: warning: cannot load libvydb.so (", "/libmariadb.so.3: ", "): pages cannot reach a database"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder programs;
    std::filesystem::copy_file(VYAS_PATH, programs / "vyas");
    for (const std::string& library : libraries) {
      if (library != c.left) std::filesystem::copy_file(bin / library, programs / library);
    }
    // Only the program started here sees the folder first on the library path.
    const char* const searched = std::getenv("LD_LIBRARY_PATH");
    const std::optional<std::string> kept = searched != nullptr ? std::optional<std::string>(searched) : std::nullopt;
    if (c.unusableClient) {
      WriteWholeFile(programs / "libmariadb.so.3", "");
      setenv("LD_LIBRARY_PATH", (programs.path() + (kept ? ":" + *kept : "")).c_str(), 1);
    }
    LiveRoot root(c.serverKeys);
    root.Write("shop/index.html", "shop");
    ChildProcess vyas(programs / "vyas", {root.path()});
    if (kept) {
      setenv("LD_LIBRARY_PATH", kept->c_str(), 1);
    } else {
      unsetenv("LD_LIBRARY_PATH");
    }
    ASSERT_TRUE(vyas.WaitForOutput("at http://127.0.0.1:" + std::to_string(root.port()) + "/\n")) << vyas.err();
    EXPECT_EQ(StatusLine(Fetch(root.port(), http_test::Get("/index.html"), vyas.WhileRunning())), "HTTP/1.1 200 OK");
    vyas.Signal(SIGTERM);
    EXPECT_EQ(vyas.WaitForEnd(), 0);
    const std::string err = vyas.err();
    if (c.said.empty()) {
      EXPECT_EQ(err, "");
    }
    size_t at = 0;
    for (const std::string& text : c.said) {
      at = err.find(text, at);
      EXPECT_NE(at, std::string::npos) << text << " in " << err;
      if (at == std::string::npos) break;
    }
    EXPECT_TRUE(err.empty() || err.back() == '\n') << err;
  }
}

TEST(Vyas, ABusyPortIsNamed) {
  LiveRoot root;
  server_test::BusyPort busy(root.port());
  ASSERT_TRUE(busy.listening());
  VyasProcess vyas({root.path()});
  EXPECT_EQ(vyas.Wait(), 1);
  EXPECT_NE(vyas.err().find("cannot start the server on port " + std::to_string(root.port())), std::string::npos)
      << vyas.err();
}

// One page saved in each encoding a user may pick gives one output from vyas and from vyrun:
// a byte-order mark is no part of the page, UTF-8 and code page 936 become the same text.
TEST(Vyas, PagesReadAsVyrunReadsThemWhateverTheirEncoding) {
  // Literals here are code page 936.
  const std::string gbk = "<p>中文 一些</p>@{ var s = \"实时\"; echo(string.Length(s), \" \", s); }";
  const std::string utf8 = platform::AnsiToUtf8(gbk);
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : platform::AnsiToWide(gbk)) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  const std::string output = platform::AnsiToUtf8("<p>中文 一些</p>4 实时");
  const struct {
    const char* name;
    std::string bytes;
    std::string output;
  } cases[] = {
      {"bom", kMark + utf8, output},
      {"utf8", utf8, output},
      {"utf16", utf16, output},
      {"gbk", gbk, output},
      // The mark's last byte and "@" are no double-byte character: the code runs, the source stays unseen.
      {"secret", kMark + "@{ var secret = \"pw\"; echo(\"hello\"); }", "hello"},
  };
  PageRoot root;
  for (const auto& c : cases) root.Write(std::string("www/") + c.name + ".vyh", c.bytes);
  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string served = BodyOf(root.Get(std::string("/") + c.name + ".vyh"));
    EXPECT_EQ(served, kMark + c.output) << c.name << " through vyas";
    const VyrunOutcome run = RunVyrun(folder, {root / (std::string("www/") + c.name + ".vyh")});
    EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.output) << c.name << " through vyrun";
  }
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
