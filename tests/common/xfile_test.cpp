/*
 * Exercises XFile, opened with access, share and disposition flags, and IsFileNewer. Small helpers
 * open a file for reading (existing files only) or for writing (create and truncate), write or
 * read a whole file, and count the process's open descriptors through /proc/self/fd. The tests
 * cover a closed file answering 0 to every call, each disposition, the position after GetSize,
 * appending through SeekToEnd, refusal of directories and unknown dispositions, descriptor leaks
 * on reopen, and comparison of modification times by whole seconds.
 */
#include "common/xfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/file_time.h"
#include "tests/support/temp_folder.h"

namespace {

// Each count includes whatever descriptor the iterator itself holds, the same on every call, so
// only differences between counts carry meaning.
size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

bool OpenForReading(XFile& file, const std::string& path) {
  return file.Open(path.c_str(), XFile::kGenericRead, XFile::kShareReadWrite, XFile::kOpenExisting);
}

bool OpenForWriting(XFile& file, const std::string& path) {
  return file.Open(path.c_str(), XFile::kGenericRead | XFile::kGenericWrite, XFile::kShareReadWrite,
                   XFile::kCreateAlways);
}

void WriteFile(const std::string& path, const std::string& text) {
  XFile file;
  ASSERT_TRUE(OpenForWriting(file, path));
  EXPECT_EQ(file.Write(text.data(), static_cast<uint32_t>(text.size())), text.size());
}

std::string ReadFile(const std::string& path) {
  XFile file;
  EXPECT_TRUE(OpenForReading(file, path));
  std::string text(file.GetSize(), '\0');
  EXPECT_EQ(file.Read(text.data(), static_cast<uint32_t>(text.size())), text.size());
  return text;
}

TEST(XFile, ClosedFileDoesNothing) {
  XFile file;
  char buffer[4] = {};
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(buffer, 4), 0u);
  EXPECT_EQ(file.Write("abcd", 4), 0u);
  EXPECT_EQ(file.SeekToBegin(), 0u);
  EXPECT_EQ(file.SeekToEnd(), 0u);
  EXPECT_EQ(file.GetSize(), 0u);
  file.Close();
}

TEST(XFile, ReadingModeNeedsAnExistingFileAndDoesNotWrite) {
  TempFolder folder;
  XFile file;
  EXPECT_FALSE(OpenForReading(file, folder / "missing"));
  EXPECT_FALSE(file.IsOpen());

  WriteFile(folder / "a", "abc");
  ASSERT_TRUE(OpenForReading(file, folder / "a"));
  // Write on a read-only handle returns 0 instead of writing, and the later read shows the bytes
  // are unchanged.
  EXPECT_EQ(file.Write("x", 1), 0u);
  file.Close();
  EXPECT_EQ(ReadFile(folder / "a"), "abc");
}

TEST(XFile, WritingModeTruncates) {
  TempFolder folder;
  WriteFile(folder / "a", "a longer first text");
  WriteFile(folder / "a", "short");
  EXPECT_EQ(ReadFile(folder / "a"), "short");
}

TEST(XFile, GetSizeKeepsThePosition) {
  TempFolder folder;
  WriteFile(folder / "a", "0123456789");
  XFile file;
  ASSERT_TRUE(OpenForReading(file, folder / "a"));
  char buffer[8] = {};
  ASSERT_EQ(file.Read(buffer, 4), 4u);
  // GetSize is called mid-file; the next read continuing at offset 4 with "456" shows that it
  // restores the position.
  EXPECT_EQ(file.GetSize(), 10u);
  ASSERT_EQ(file.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "456");
  EXPECT_EQ(file.SeekToBegin(), 0u);
  ASSERT_EQ(file.Read(buffer, 8), 8u);
  EXPECT_EQ(std::string(buffer, 8), "01234567");
  // Only 2 of the 10 bytes remain after reading 8, so Read returns the short count.
  EXPECT_EQ(file.Read(buffer, 8), 2u);
}

TEST(XFile, SeekToEndAppendsToAnExistingFile) {
  TempFolder folder;
  WriteFile(folder / "log", "one");
  XFile file;
  ASSERT_TRUE(file.Open((folder / "log").c_str(), XFile::kGenericWrite, XFile::kShareReadWrite,
                        XFile::kOpenExisting));
  EXPECT_EQ(file.SeekToEnd(), 3u);
  EXPECT_EQ(file.Write(",two", 4), 4u);
  file.Close();
  EXPECT_EQ(ReadFile(folder / "log"), "one,two");
}

// The daily log's mode: an existing file keeps its bytes, a missing one is made.
TEST(XFile, OpenAlwaysKeepsAnExistingFileAndMakesAMissingOne) {
  TempFolder folder;
  WriteFile(folder / "kept", "one");
  // With kOpenAlways, "kept" keeps "one" and gets ",two" appended after SeekToEnd, while "made" is
  // created empty and ends up holding only ",two".
  for (const char* name : {"kept", "made"}) {
    XFile file;
    ASSERT_TRUE(file.Open((folder / name).c_str(), XFile::kGenericRead | XFile::kGenericWrite,
                          XFile::kShareReadWrite, XFile::kOpenAlways))
        << name;
    file.SeekToEnd();
    EXPECT_EQ(file.Write(",two", 4), 4u);
  }
  EXPECT_EQ(ReadFile(folder / "kept"), "one,two");
  EXPECT_EQ(ReadFile(folder / "made"), ",two");
}

TEST(XFile, DirectoriesAndUnknownDispositionsFail) {
  TempFolder folder;
  XFile file;
  EXPECT_FALSE(OpenForReading(file, folder.path()));
  EXPECT_FALSE(OpenForWriting(file, folder.path()));
  EXPECT_FALSE(file.IsOpen());
  // Disposition 1 is none of the named constants; the open must fail without creating the file.
  EXPECT_FALSE(file.Open((folder / "new").c_str(), XFile::kGenericWrite, XFile::kShareReadWrite, 1));
  EXPECT_FALSE(std::filesystem::exists(folder / "new"));
}

TEST(XFile, DescriptorsAreNotLeaked) {
  TempFolder folder;
  WriteFile(folder / "a", "a");
  const size_t before = OpenDescriptors();
  {
    XFile file;
    ASSERT_TRUE(OpenForReading(file, folder / "a"));
    // Reopening an open XFile must close its first descriptor, so only one extra descriptor is
    // counted inside the scope and none after destruction.
    ASSERT_TRUE(OpenForReading(file, folder / "a"));  // reopening closes the first
    EXPECT_EQ(OpenDescriptors(), before + 1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

void SetModifiedTime(const std::string& path, time_t seconds, long nanoseconds = 0) {
  // times[0] is the access time and times[1] the modification time; only the modification time
  // gets the nanoseconds.
  const timespec times[2] = {{seconds, 0}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(IsFileNewer, ComparesWholeSeconds) {
  TempFolder folder;
  const std::string older = folder / "older", newer = folder / "newer", sameSecond = folder / "same";
  for (const std::string& path : {older, newer, sameSecond}) WriteFile(path, "x");
  SetModifiedTime(older, 1000000000);
  SetModifiedTime(newer, 1000000001);
  // sameSecond is 0.9 s later than older but falls in the same second, so IsFileNewer must report
  // false; sub-second parts are ignored.
  SetModifiedTime(sameSecond, 1000000000, 900000000);
  const std::string missing = folder / "missing";

  struct Case {
    const char* name;
    const std::string& a;
    const std::string& b;
    bool newer;
  };
  // A missing file counts as older than any existing one: a missing second file yields true, while
  // a missing first file or two missing files yield false.
  const Case cases[] = {
      {"a file and itself", older, older, false},
      {"later than", newer, older, true},
      {"earlier than", older, newer, false},
      {"within the same second", sameSecond, older, false},
      {"missing first file", missing, older, false},
      {"missing second file", older, missing, true},
      {"both missing", missing, missing, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFileNewer(c.a.c_str(), c.b.c_str()), c.newer) << c.name;
  }
}

}  // namespace
