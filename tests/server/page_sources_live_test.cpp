// vyas runs each page from its files as they are: an include of a cache folder as the server
// holds it, a page without source as its compiled file is, a file replaced by a rename or a
// switched link whatever its time and size; whatever is not a regular file where a page, an
// include, a compiled page or a cached file is read is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/page_root.h"
#include "tests/server/vyas_process.h"

namespace {

using http_test::BodyOf;
using http_test::LoopbackClient;
using server_test::PageRoot;
using server_test::StatusLine;
using server_test::VyasProcess;

const std::string kMark = "\xEF\xBB\xBF";

// A vyas of its own over the root until the end of the scope.
class Running {
 public:
  explicit Running(const PageRoot& root) : vyas_({root.path()}) {
    EXPECT_TRUE(vyas_.WaitForOutput("http://")) << vyas_.err();
  }
  ~Running() {
    vyas_.Signal(SIGTERM);
    EXPECT_EQ(vyas_.Wait(), 0) << vyas_.err();
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  VyasProcess& process() { return vyas_; }
  void EmptyCaches() {
    vyas_.Signal(SIGHUP);
    EXPECT_TRUE(vyas_.WaitForOutput("page caches emptied"));
  }

 private:
  VyasProcess vyas_;
};

// Nobody holds the FIFO open for reading: a writer would have to wait.
bool NoReaderOn(const std::string& fifo) {
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const int error = errno;
  if (writer >= 0) close(writer);
  return writer < 0 && error == ENXIO;
}

// A FIFO, a folder or a link to a device where a page reads a file would hold a worker for
// good (a FIFO in a cache folder, the whole start): each is answered with the error page at
// once, many at a time, and the server goes on serving.
TEST(PageSources, FilesThatAreNotRegularAreRefusedAtOnce) {
  PageRoot root("cachefolders { 1:/cache 2:/gone }");
  root.Write("www/style.css", "p {}");
  std::filesystem::create_directory_symlink(root / "www/nowhere", root / "www/gone");
  root.Write("www/cache/kept.inc", "kept");
  const std::vector<std::string> fifos = {"www/cache/pipe.inc", "www/pipe.inc", "www/pipe.vyh", "www/only.vyhc"};
  for (const std::string& fifo : fifos) ASSERT_EQ(mkfifo((root / fifo).c_str(), 0600), 0) << fifo;
  std::filesystem::create_directory(root / "www/folder.inc");
  std::filesystem::create_symlink("/dev/zero", root / "www/zero.inc");
  root.Write("www/kept.vyh", "#import</cache/kept.inc>#");
  const struct {
    const char* what;
    std::string page;
    std::string body;
  } cases[] = {
      {"a FIFO as an include", "fifo-include.vyh", "文件无法打开：/pipe.inc"},
      {"a folder as an include", "folder-include.vyh", "文件无法打开：/folder.inc"},
      {"a link to a device as an include", "zero-include.vyh", "文件无法打开：/zero.inc"},
      {"a FIFO left out of the cache folder", "cached-include.vyh", "文件无法打开：/cache/pipe.inc"},
      {"a FIFO as the page", "pipe.vyh", "文件无法打开：/pipe.vyh"},
  };
  root.Write("www/fifo-include.vyh", "#import<pipe.inc>#");
  root.Write("www/folder-include.vyh", "#import<folder.inc>#");
  root.Write("www/zero-include.vyh", "#import<zero.inc>#");
  root.Write("www/cached-include.vyh", "#import</cache/pipe.inc>#");

  VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  EXPECT_EQ(vyas.err().substr(0, vyas.err().find("vyas: warning: listening on every interface")),
            "vyas: warning: " + (root / "www/cache/pipe.inc") +
                " in a cache folder is not a regular file: it is not preloaded\n"
                "vyas: warning: cache folder " + (root / "www/gone") +
                " cannot be read (No such file or directory): its files are not preloaded\n");
  EXPECT_EQ(vyas.out().rfind("VYAS server serving ", 0), 0u) << "the start line on a line of its own: " << vyas.out();
  EXPECT_EQ(BodyOf(root.Get("/kept.vyh")), "\xEF\xBB\xBFkept") << "the rest of the folder is preloaded";
  for (const auto& c : cases) {
    const std::string page = root.Get("/" + c.page);
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 500 Internal Server Error") << c.what;
    EXPECT_EQ(BodyOf(page), c.body + "<br/>compile module failed:/" + c.page) << c.what;
  }
  const std::string only = root.Get("/only.vyh");
  EXPECT_EQ(BodyOf(only), "load module failed:/only.vyh") << "a FIFO as the compiled page of a page without source";

  // More at once than there are workers.
  cpu_set_t processors;
  ASSERT_EQ(sched_getaffinity(0, sizeof processors, &processors), 0);
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < std::max(24, 3 * CPU_COUNT(&processors)); ++i) {
    clients.push_back(std::make_unique<LoopbackClient>(root.port()));
    ASSERT_TRUE(clients.back()->Send(http_test::Get(i % 2 == 0 ? "/pipe.vyh" : "/fifo-include.vyh")));
  }
  for (auto& client : clients) {
    EXPECT_EQ(StatusLine(client->ReadResponse()), "HTTP/1.1 500 Internal Server Error") << "all at once";
  }
  EXPECT_EQ(StatusLine(root.Get("/style.css")), "HTTP/1.1 200 OK") << "still serving";
  for (const std::string& fifo : fifos) EXPECT_TRUE(NoReaderOn(root / fifo)) << fifo;
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

// A page that opens a FIFO, a folder or a device with "file", or walks a folder that holds
// a FIFO, is told at once that it is no file, and holds no worker: a FIFO with no writer
// would keep open() waiting for good.
TEST(PageSources, FileOpenRefusesWhatIsNotARegularFileAtOnce) {
  PageRoot root;
  root.Write("www/box/a.txt", "text");
  ASSERT_EQ(mkfifo((root / "www/box/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root / "www/zero");
  root.Write("www/open.vyh", "@{ echo(file.Open(vo.p)); }");
  root.Write("www/walk.vyh",
             "@{ folder.Open(vo.p); var n = 0; var e; each (e, folder) if (e != null) n = n + 1; end end echo(n); }");
  Running vyas(root);
  const struct {
    const char* what;
    std::string target;
    std::string body;
  } cases[] = {
      {"a FIFO", "/open.vyh?p=" + (root / "www/box/pipe"), "0"},
      {"a folder", "/open.vyh?p=" + (root / "www/box"), "0"},
      {"a link to a device", "/open.vyh?p=" + (root / "www/zero"), "0"},
      {"a regular file", "/open.vyh?p=" + (root / "www/box/a.txt"), "1"},
      {"a walk over a folder with a FIFO", "/walk.vyh?p=" + (root / "www/box"), "2"},
  };
  // More at once than there are workers.
  for (int round = 0; round < 8; ++round) {
    for (const auto& c : cases) EXPECT_EQ(BodyOf(root.Get(c.target)), kMark + c.body) << c.what;
  }
  EXPECT_TRUE(NoReaderOn(root / "www/box/pipe"));
}

// An include from a cache folder is the text the server read at its start: an edit is taken
// up at the next start, also by a page compiled again meanwhile, whose compiled page records
// the include as the server held it, not as the file had become.
TEST(PageSources, ACachedIncludeIsTakenUpAtTheNextStart) {
  PageRoot root("cachefolders { 1:/inc }");
  root.Write("www/p.vyh", "PAGE #import</inc/a.inc>#");
  root.Write("www/inc/a.inc", "INC-v1");
  {
    Running vyas(root);
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE INC-v1");
    root.Write("www/inc/a.inc", "INC-v2-longer");
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE INC-v1") << "kept as read at the start";
    root.Write("www/p.vyh", "PAGE2 #import</inc/a.inc>#");
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE2 INC-v1") << "compiled again with the include it holds";
  }
  for (const char* start : {"a restart", "a second restart"}) {
    Running vyas(root);
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE2 INC-v2-longer") << start;
    vyas.EmptyCaches();
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE2 INC-v2-longer") << start << ", then a SIGHUP";
  }
}

// Other addresses of a page (its other extension, other letter cases) run its source as its
// own address does: a compiled file written again, one deleted and a source of the other
// extension that appears beside it are all seen by the next request.
TEST(PageSources, OtherAddressesOfAPageRunItsSource) {
  PageRoot root;
  root.Write("www/p.vyh", "PAGE-v1");
  Running vyas(root);
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE-v1");
  const std::vector<std::string> others = {"/p.aspx", "/p.VYH", "/p.Aspx"};
  for (const std::string& other : others) EXPECT_EQ(BodyOf(root.Get(other)), kMark + "PAGE-v1") << other;

  root.Write("www/p.vyh", "PAGE-v2");
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE-v2");
  for (const std::string& other : others) {
    EXPECT_EQ(BodyOf(root.Get(other)), kMark + "PAGE-v2") << other << " after the compiled file was written again";
  }
  std::filesystem::remove(root / "www/p.vyhc");
  for (const std::string& other : others) {
    EXPECT_EQ(BodyOf(root.Get(other)), kMark + "PAGE-v2") << other << " without its compiled file";
  }
  EXPECT_TRUE(std::filesystem::exists(root / "www/p.vyhc")) << "compiled again";
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE-v2");
  EXPECT_EQ(BodyOf(root.Get("/p.aspx")), kMark + "PAGE-v2");

  root.Write("www/p.aspx", "ASPX");
  EXPECT_EQ(BodyOf(root.Get("/p.aspx")), kMark + "ASPX") << "a source that appeared beside it";
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE-v2")
      << "a page keeps running its own source when another writes the compiled file they share";
}

// An edit that keeps a page's time, size and inode is not seen; deleting the page's compiled
// file while the server runs has it compiled again.
TEST(PageSources, DeletingACompiledPageHasItCompiledAgain) {
  PageRoot root;
  root.Write("www/p.vyh", "@{ echo(\"one\"); }");
  Running vyas(root);
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "one");
  const timespec written = root.Time("www/p.vyh");
  const ino_t inode = root.Inode("www/p.vyh");
  root.Write("www/p.vyh", "@{ echo(\"two\"); }");
  root.SetTime("www/p.vyh", written);
  ASSERT_EQ(root.Inode("www/p.vyh"), inode) << "written in place";
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "one") << "nothing tells the edit";
  std::filesystem::remove(root / "www/p.vyhc");
  EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "two");
  EXPECT_TRUE(std::filesystem::exists(root / "www/p.vyhc"));
}

// A page replaced by a rename over it, or a link to it switched to another file, is seen
// whatever the new file's time and size, while the server runs and at its next start.
TEST(PageSources, ARenameOrASwitchedLinkIsSeenWhateverItsTimeAndSize) {
  const struct {
    const char* what;
    // Puts the file at the path in place of the page, by a rename over it.
    std::string (*page)(const std::string& file);
  } cases[] = {
      {"a rename", [](const std::string& file) { return file; }},
      {"a switched link",
       [](const std::string& file) {
         const std::string link = file + ".link";
         std::filesystem::create_symlink(file, link);
         return link;
       }},
  };
  for (const auto& c : cases) {
    PageRoot root;
    // The page echoes the letter; every text has the same size and time.
    const timespec time{std::time(nullptr) - 60, 123456789};
    const auto replace = [&](char letter) {
      const std::string file = root / ("www/" + std::string(1, letter) + ".txt");
      WriteWholeFile(file, "@{ echo(\"" + std::string(1, letter) + "\"); }");
      const timespec times[2] = {time, time};
      EXPECT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
      std::filesystem::rename(c.page(file), root / "www/p.vyh");
      return kMark + letter;
    };
    const std::string a = replace('A');
    {
      Running vyas(root);
      EXPECT_EQ(BodyOf(root.Get("/p.vyh")), a) << c.what;
      const std::string b = replace('B');
      EXPECT_EQ(BodyOf(root.Get("/p.vyh")), b) << c.what << ", while running";
    }
    const std::string cc = replace('C');
    Running vyas(root);
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), cc) << c.what << ", at the next start";
  }
}

// A temporary compiled page left by a writer killed midway goes when that page's compiled
// page is next written; one a writer still holds, an empty one a writer may have just made,
// and those of other pages, stay.
TEST(PageSources, ALeftoverTemporaryCompiledPageGoesAtTheNextWrite) {
  PageRoot root;
  root.Write("www/p.vyh", "PAGE");
  const struct {
    const char* name;
    const char* text;
    time_t age;
    bool stays;
  } files[] = {
      {"p.vyhc.tmpAb12Cd", "left", 0, false},
      {"p.vyhc.tmpHeld01", "left", 0, true},
      {"q.vyhc.tmpAb12Cd", "left", 0, true},
      {"p.vyhc.tmpAb12Cd7", "left", 0, true},
      {"p.vyhc.tmpEmpty1", "", 0, true},
      {"p.vyhc.tmpEmpty2", "", 3600, false},
  };
  for (const auto& file : files) {
    root.Write("www/" + std::string(file.name), file.text);
    root.SetTime("www/" + std::string(file.name), {std::time(nullptr) - file.age, 0});
  }
  const int held = open((root / "www/p.vyhc.tmpHeld01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  {
    Running vyas(root);
    EXPECT_EQ(BodyOf(root.Get("/p.vyh")), kMark + "PAGE");
  }
  close(held);
  for (const auto& file : files) EXPECT_EQ(std::filesystem::exists(root / ("www/" + std::string(file.name))), file.stays) << file.name;
}

}  // namespace
