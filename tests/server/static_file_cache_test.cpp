// The kept-file cache as the network threads use it: many looks at one file at once while
// the file is replaced, each answer a whole version of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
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

}  // namespace
