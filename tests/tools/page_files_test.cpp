// vyrun's files on disk: saving a compiled page beside its source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "tools/vyrun/page_files.h"

namespace {

namespace fs = std::filesystem;

// The temporary file used to be the target's name plus ".tmp" and the process id,
// opened without O_EXCL: a link planted under that name had its target overwritten.
TEST(PageFiles, SavingNeverWritesThroughAFileAlreadyInTheFolder) {
  TempFolder folder;
  const std::string target = folder / "page.vyhc";
  const std::string victim = folder / "victim";
  WriteWholeFile(victim, "keep me");
  fs::create_symlink(victim, target + ".tmp" + std::to_string(getpid()));

  ASSERT_TRUE(WriteFileReplacing(target, "image"));
  EXPECT_EQ(ReadWholeFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(ReadWholeFile(target), "image");
}

TEST(PageFiles, ASavedPageReplacesTheOldOneWithTheUsualPermissions) {
  TempFolder folder;
  const std::string target = folder / "page.vyhc";
  WriteWholeFile(target, "old image, longer than the new one");
  const mode_t mask = umask(022);
  ASSERT_TRUE(WriteFileReplacing(target, "new"));
  umask(mask);
  EXPECT_EQ(ReadWholeFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

}  // namespace
