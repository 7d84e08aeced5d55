/*
 * Tests folder and whole-file operations against a real temporary folder: listing, making nested
 * folders from paths with either separator, replacing a file in one step, and finding the
 * program's own folder. File names cross between the disk's form and the program's ANSI form in
 * both directions. WriteFileReplacing is tested on success, on refusal and on a write cut short,
 * and after each of the failing cases the folder must still hold its single original entry, so no
 * temporary file is left behind.
 */
#include "platform/folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

TEST(Folders, ListFilesGivesRegularFilesInTheAnsiForm) {
  TempFolder folder;
  WriteWholeFile(folder / "a.txt", "1");
  WriteWholeFile(folder / "\xE4\xB8\xAD.txt", "2");  // UTF-8 on disk
  std::filesystem::create_directory(folder / "sub");
  std::vector<std::string> names;
  ASSERT_TRUE(platform::ListFiles(folder.path().c_str(), &names));
  // Sorted because the listing's order is not relied on; the sub folder must be left out, so only
  // two names remain.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "a.txt");
  EXPECT_EQ(names[1], "\xD6\xD0.txt") << "the system's CP936 name";
  // names still holds two entries from the call before; a failing list must empty it, not leave it
  // as it was.
  EXPECT_FALSE(platform::ListFiles((folder / "missing").c_str(), &names));
  EXPECT_TRUE(names.empty());
}

// Only the folders before the last separator are made, so c.txt itself is never created.
TEST(Folders, CreateParentFoldersMakesEveryMissingLevel) {
  TempFolder folder;
  EXPECT_TRUE(platform::CreateParentFolders((folder / "a\\b/c.txt").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b"));
  EXPECT_FALSE(std::filesystem::exists(folder / "a/b/c.txt"));
  EXPECT_TRUE(platform::CreateParentFolders("plain.txt")) << "no folder to make";
  WriteWholeFile(folder / "file", "x");
  // A level that exists as a file cannot hold a folder, so the call fails.
  EXPECT_FALSE(platform::CreateParentFolders((folder / "file/c.txt").c_str()));
}

TEST(Folders, CreateFoldersMakesTheFolderAndItsParents) {
  TempFolder folder;
  const std::string deep = folder / "a\\b/c";  // either separator
  EXPECT_TRUE(platform::CreateFolders(deep.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
  EXPECT_TRUE(platform::CreateFolders(deep.c_str())) << "already there";
  WriteWholeFile(folder / "f", "");
  // Cleared first so that ENOTDIR can only have come from this call.
  errno = 0;
  EXPECT_FALSE(platform::CreateFolders((folder / "f/sub").c_str())) << "under a file";
  EXPECT_EQ(errno, ENOTDIR) << "the reason is kept for the message";
  EXPECT_FALSE(platform::CreateFolders(""));
}

TEST(Folders, WriteFileReplacingSwapsTheWholeFileOrNothing) {
  TempFolder folder;
  const std::string path = folder / "f.txt";
  WriteWholeFile(path, "old content");
  ASSERT_TRUE(platform::WriteFileReplacing(path.c_str(), "new", 3));
  EXPECT_EQ(ReadWholeFile(path), "new");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The 0044 mask tests the group and other read bits.
  EXPECT_NE(info.st_mode & 0044, 0u) << "the usual permissions, not the temporary file's private ones";
  // Zero bytes is a valid replacement, giving an empty file rather than a refusal.
  EXPECT_TRUE(platform::WriteFileReplacing(path.c_str(), "", 0));
  EXPECT_EQ(ReadWholeFile(path), "");

  EXPECT_FALSE(platform::WriteFileReplacing(folder.path().c_str(), "x", 1)) << "a folder is not replaced";
  EXPECT_FALSE(platform::WriteFileReplacing((folder / "missing/f.txt").c_str(), "x", 1));
  // Both refusals came after the successful writes, so a count of 1 shows that neither left a
  // temporary file beside f.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file is left";
}

TEST(Folders, WriteFileReplacingWithItsOwnPermissions) {
  TempFolder folder;
  const std::string path = folder / "private";
  WriteWholeFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  // Mode 0600 in the options overrides the 0644 the old file had, so the new file's permissions
  // come from the call, not from the file it replaces.
  ASSERT_TRUE(platform::WriteFileReplacing(path.c_str(), "secret", 6, {.mode = 0600, .sync = false}));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadWholeFile(path), "secret");
}

// A file size limit makes the write stop short, as a full disk does; 0 when the write
// reported its failure.
[[noreturn]] void ReplaceUnderASizeLimit(const std::string& path) {
  // SIGXFSZ is ignored, so a write past the limit fails with an error instead of killing the
  // child, which EXPECT_EXIT would see as a wrong exit.
  signal(SIGXFSZ, SIG_IGN);
  // 16 bytes is far below the 4096 written, so the write is cut short.
  const rlimit limit{16, 16};
  setrlimit(RLIMIT_FSIZE, &limit);
  const std::string big(4096, 'x');
  std::exit(platform::WriteFileReplacing(path.c_str(), big.data(), big.size()) ? 1 : 0);
}

TEST(Folders, AShortWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder / "page";
  WriteWholeFile(path, "old");
  // EXPECT_EXIT runs the helper in a child process, so neither the size limit nor the ignored
  // signal reaches the test process.
  EXPECT_EXIT(ReplaceUnderASizeLimit(path), testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file is left";
}

TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
  const std::string folder = platform::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  // The trailing slash lets a file name be appended directly, as the next check does.
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(folder + "platform_tests"));
}

}  // namespace
