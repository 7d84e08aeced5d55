// vyas runs each page from its files as they are: whatever is not a regular file where a
// page, an include, a compiled page or a cached file is read is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  PageRoot root("cachefolders { 1:/cache }");
  root.Write("www/style.css", "p {}");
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
  EXPECT_EQ(vyas.err(), "vyas: warning: " + (root / "www/cache/pipe.inc") +
                            " in a cache folder is not a regular file: it is not preloaded\n");
  EXPECT_EQ(BodyOf(root.Get("/kept.vyh")), "\xEF\xBB\xBFkept") << "the rest of the folder is preloaded";
  for (const auto& c : cases) {
    const std::string page = root.Get("/" + c.page);
    EXPECT_EQ(StatusLine(page), "HTTP/1.1 500 Internal Server Error") << c.what;
    EXPECT_EQ(BodyOf(page), c.body + "compile module failed:/" + c.page) << c.what;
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

}  // namespace
