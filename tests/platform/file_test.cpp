/*
 * Exercises the platform file calls against real files, each test in a TempFolder of its own so no
 * test sees another's files. ReadAll and WriteAll wrap a whole OpenFile, ReadFile or WriteFile,
 * CloseFile round, so most tests write through the layer and check by reading back. Some checks go
 * around the layer on purpose, with POSIX stat, access and utimensat, so that what lands on disk
 * is judged by the system rather than by the code under test.
 */
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using platform::FileCreation;

// EXPECT rather than ASSERT, because gtest's ASSERT macros compile only in functions returning
// void. The buffer is sized from GetFileSize before a single ReadFile, so a short read fails the
// check but still returns the zero-padded buffer.
std::string ReadAll(const std::string& path) {
  int fd = platform::OpenFile(path.c_str(), true, false, FileCreation::kOpenExisting);
  EXPECT_GE(fd, 0);
  std::string text(static_cast<size_t>(platform::GetFileSize(fd)), '\0');
  EXPECT_EQ(platform::ReadFile(fd, text.data(), text.size()), static_cast<int64_t>(text.size()));
  platform::CloseFile(fd);
  return text;
}

// ASSERT_GE on a failed open returns from this helper only; the calling test goes on and fails at
// its own checks.
void WriteAll(const std::string& path, const std::string& text) {
  int fd = platform::OpenFile(path.c_str(), true, true, FileCreation::kCreateAlways);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::WriteFile(fd, text.data(), text.size()), static_cast<int64_t>(text.size()));
  platform::CloseFile(fd);
}

// Writing the shorter text second shows truncation: without it, "second" would overwrite only the
// first 6 of 13 bytes and the read would give "secondversion".
TEST(File, CreateAlwaysTruncatesAndOpenExistingReads) {
  TempFolder folder;
  const std::string path = folder / "a.txt";
  WriteAll(path, "first version");
  WriteAll(path, "second");
  EXPECT_EQ(ReadAll(path), "second");
}

// The second open writes nothing, so a size of 3 shows kOpenAlways kept the first write instead of
// truncating.
TEST(File, OpenAlwaysCreatesAMissingFileAndKeepsAnExistingOne) {
  TempFolder folder;
  const std::string path = folder / "kept.txt";
  int fd = platform::OpenFile(path.c_str(), true, true, FileCreation::kOpenAlways);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::WriteFile(fd, "abc", 3), 3);
  platform::CloseFile(fd);
  fd = platform::OpenFile(path.c_str(), true, true, FileCreation::kOpenAlways);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::GetFileSize(fd), 3);
  platform::CloseFile(fd);
}

// The access check shows that even the writable kOpenExisting open left no file behind.
TEST(File, OpenExistingFailsForAMissingFile) {
  TempFolder folder;
  const std::string path = folder / "missing.txt";
  EXPECT_EQ(platform::OpenFile(path.c_str(), true, false, FileCreation::kOpenExisting), -1);
  EXPECT_EQ(platform::OpenFile(path.c_str(), true, true, FileCreation::kOpenExisting), -1);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// A folder under each of the three modes, and an empty path, must all give -1 rather than a
// descriptor.
TEST(File, DirectoriesAreRefusedInEveryMode) {
  TempFolder folder;
  const char* dir = folder.path().c_str();
  EXPECT_EQ(platform::OpenFile(dir, true, false, FileCreation::kOpenExisting), -1);
  EXPECT_EQ(platform::OpenFile(dir, true, true, FileCreation::kOpenExisting), -1);
  EXPECT_EQ(platform::OpenFile(dir, true, true, FileCreation::kCreateAlways), -1);
  EXPECT_EQ(platform::OpenFile("", true, false, FileCreation::kOpenExisting), -1);
}

TEST(File, AnsiPathsAreUtf8OnDiskAndBackslashSeparates) {
  TempFolder folder;
  // The sub folder is made with mkdir directly, so only the path conversion is under test, not
  // folder creation.
  ASSERT_EQ(mkdir((folder / "sub").c_str(), 0777), 0);
  // "数据.txt" reaches the file layer as GBK bytes.
  WriteAll(folder.path() + "\\sub\\数据.txt", "x");
  struct stat info {};
  // stat bypasses the platform layer and looks the name up by its escaped on-disk bytes with a
  // forward slash, so it succeeds only if the name was converted and the backslashes became
  // separators.
  EXPECT_EQ(stat((folder / "sub/\xE6\x95\xB0\xE6\x8D\xAE.txt").c_str(), &info), 0);
  // Reading back through the layer with forward slashes finds the same file, so both separators
  // lead to one path.
  EXPECT_EQ(ReadAll(folder / "sub/数据.txt"), "x");
}

TEST(File, SizeDoesNotMoveThePosition) {
  TempFolder folder;
  const std::string path = folder / "b.bin";
  WriteAll(path, "0123456789");
  int fd = platform::OpenFile(path.c_str(), true, false, FileCreation::kOpenExisting);
  ASSERT_GE(fd, 0);
  char buffer[4];
  EXPECT_EQ(platform::ReadFile(fd, buffer, 4), 4);
  // GetFileSize must leave the position at 4, which the SEEK_CUR check and the next read of "4567"
  // confirm.
  EXPECT_EQ(platform::GetFileSize(fd), 10);
  EXPECT_EQ(platform::SeekFile(fd, 0, SEEK_CUR), 4);
  EXPECT_EQ(platform::ReadFile(fd, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  // Position 8 of 10 leaves 2 bytes, so a 4-byte read returns 2 rather than an error.
  EXPECT_EQ(platform::ReadFile(fd, buffer, 4), 2);  // short only at the end
  platform::CloseFile(fd);
}

TEST(File, ModifiedTimeInSeconds) {
  TempFolder folder;
  const std::string path = folder / "t.txt";
  WriteAll(path, "x");
  // Access time is set to 1000000000 s and modification time to 1234567890.5 s; the seconds call
  // must drop the half second, not round it up.
  const timespec times[2] = {{1000000000, 0}, {1234567890, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  int64_t seconds = 0;
  ASSERT_TRUE(platform::GetFileModifiedTime(path.c_str(), &seconds));
  EXPECT_EQ(seconds, 1234567890);
  EXPECT_FALSE(platform::GetFileModifiedTime((folder / "none").c_str(), &seconds));
  int64_t nanoseconds = 0;
  ASSERT_TRUE(platform::GetFileModifiedTimeNs(path.c_str(), &nanoseconds));
  // 1234567890 × 10^9 + 500000000, so the nanosecond call keeps the fraction the seconds call
  // drops.
  EXPECT_EQ(nanoseconds, 1234567890500000000);
  EXPECT_FALSE(platform::GetFileModifiedTimeNs((folder / "none").c_str(), &nanoseconds));
  int fd = platform::OpenFile(path.c_str(), true, false, FileCreation::kOpenExisting);
  // Reset first so that the 1234567890 left by the earlier call cannot pass the check on its own.
  seconds = 0;
  EXPECT_TRUE(platform::GetOpenFileModifiedTime(fd, &seconds));
  EXPECT_EQ(seconds, 1234567890);
  platform::CloseFile(fd);
}

TEST(File, ReadWholeFileReadsEveryByteAndRefusesFolders) {
  TempFolder folder;
  // A zero byte and 0xFF inside the data, so every byte must come through, not just text up to a
  // zero.
  const std::string bytes("a\0b\xff", 4);
  WriteAll(folder / "f", bytes);
  std::string read;
  ASSERT_TRUE(platform::ReadWholeFile((folder / "f").c_str(), &read));
  EXPECT_EQ(read, bytes);
  WriteAll(folder / "empty", "");
  // read still holds the four bytes from before, so the empty result also shows ReadWholeFile
  // replaces the string's content rather than appending.
  ASSERT_TRUE(platform::ReadWholeFile((folder / "empty").c_str(), &read));
  EXPECT_EQ(read, "");
  EXPECT_FALSE(platform::ReadWholeFile(folder.path().c_str(), &read));
  EXPECT_FALSE(platform::ReadWholeFile((folder / "none").c_str(), &read));
}

TEST(File, PathExistsForFilesAndFolders) {
  TempFolder folder;
  WriteAll(folder / "f", "");
  EXPECT_TRUE(platform::PathExists((folder / "f").c_str()));
  // An existing folder counts as well; only the missing name and the empty path do not.
  EXPECT_TRUE(platform::PathExists(folder.path().c_str()));
  EXPECT_FALSE(platform::PathExists((folder / "none").c_str()));
  EXPECT_FALSE(platform::PathExists(""));
}

TEST(File, DeleteFileRemovesFilesAndAcceptsMissingOnes) {
  TempFolder folder;
  WriteAll(folder / "f", "x");
  EXPECT_TRUE(platform::DeleteFile((folder / "f").c_str()));
  EXPECT_FALSE(platform::PathExists((folder / "f").c_str()));
  // A second delete of the same path succeeds, so callers need not check existence before
  // deleting.
  EXPECT_TRUE(platform::DeleteFile((folder / "f").c_str())) << "nothing left to delete is no failure";
  EXPECT_FALSE(platform::DeleteFile(folder.path().c_str())) << "folders stay";
  EXPECT_TRUE(platform::PathExists(folder.path().c_str()));
}

}  // namespace
