// The kept-file cache as the network threads use it: many looks at one file at once while
// the file is replaced, each answer a whole version of it; a bound taken from the descriptor
// limit, a clock of its own for unused files, and room made when descriptors run out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "server/static_file_cache.h"
#include "tests/support/temp_folder.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The bytes of the version the cache handed out, read from its own descriptor.
std::string ContentOf(OpenStaticFile& file) {
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  if (file.Size() > 0 && pread(file.GetDescriptor(), bytes.data(), bytes.size(), 0) != file.Size()) return "short";
  return bytes;
}

TEST(StaticFileCache, LooksAtOnceWhileTheFileIsReplacedGetWholeVersions) {
  TempFolder folder;
  const std::string path = folder / "page.html";
  const std::string versions[] = {"first", "the second, longer", "third"};
  WriteFile(path, versions[0]);
  StaticFileCache cache;
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> lookers;
  for (int i = 0; i < 4; ++i) {
    lookers.emplace_back([&, i] {
      while (!done.load()) {
        sobject<OpenStaticFile> file = i % 2 == 0 ? cache.Open(path.c_str()) : cache.FindCurrent(path.c_str());
        if (!file) continue;
        const std::string text = ContentOf(*file);
        if (text != versions[0] && text != versions[1] && text != versions[2]) ++bad;
      }
    });
  }
  // Replaced by rename, as editors save: every look sees one version or the other.
  for (int round = 0; round < 200; ++round) {
    const std::string next = folder / "page.new";
    WriteFile(next, versions[(round + 1) % 3]);
    ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
  }
  done = true;
  for (std::thread& looker : lookers) looker.join();
  EXPECT_EQ(bad.load(), 0);
  sobject<OpenStaticFile> last = cache.Open(path.c_str());
  ASSERT_TRUE(last);
  EXPECT_EQ(ContentOf(*last), versions[200 % 3]);
  cache.Clear();
}

// Opens so many files of the folder through the cache, made first.
void OpenFiles(StaticFileCache& cache, const TempFolder& folder, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string path = folder / ("f" + std::to_string(i) + ".html");
    WriteFile(path, "x");
    ASSERT_TRUE(cache.Open(path.c_str())) << path;
  }
}

// A share of the descriptor limit, never all of the cache's old 1,024 at a limit of 1,024.
TEST(StaticFileCache, KeepsAShareOfTheDescriptorLimit) {
  const struct {
    uint64_t limit;
    size_t kept;
  } cases[] = {{1024, 256}, {4096, 1024}, {1048576, 1024}, {64, 16}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(KeptFilesFor(c.limit), c.kept) << c.limit;

  TempFolder folder;
  StaticFileCache cache;
  cache.StartSweep(32, 60000);
  OpenFiles(cache, folder, 200);
  EXPECT_LE(cache.KeptCount(), 32u);
}

// Unused files go on the cache's own clock, with no open or look to set it going.
TEST(StaticFileCache, UnusedFilesGoWithoutAnotherOpen) {
  TempFolder folder;
  StaticFileCache cache;
  cache.StartSweep(1024, 50);
  OpenFiles(cache, folder, 20);
  EXPECT_GT(cache.KeptCount(), 0u);
  for (int i = 0; i < 1000 && cache.KeptCount() > 0; ++i) usleep(10000);
  EXPECT_EQ(cache.KeptCount(), 0u);
}

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// With every descriptor taken, a file not yet kept is opened all the same: the kept files
// are let go to make room.
TEST(StaticFileCache, OutOfDescriptorsItLetsGoOfKeptFiles) {
#if defined(__SANITIZE_ADDRESS__)
  // Its undefined-behaviour checks open a pipe to test memory, and report a fault without one.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  TempFolder folder;
  StaticFileCache cache;
  OpenFiles(cache, folder, 8);
  const std::string fresh = folder / "fresh.html";
  WriteFile(fresh, "fresh");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 4);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  const int error = errno;
  sobject<OpenStaticFile> file = cache.Open(fresh.c_str());
  for (int fd : taken) close(fd);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(error, EMFILE);
  ASSERT_TRUE(file);
  EXPECT_EQ(ContentOf(*file), "fresh");
  EXPECT_EQ(cache.KeptCount(), 1u) << "only the file just opened";
}

}  // namespace
