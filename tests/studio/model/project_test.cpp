/*
 * Tests the path helpers and CProject: making paths relative to a project's folder, joining and
 * splitting text, adding and removing UI files, and saving, loading and failing to load the
 * project file. Paths compare ignoring case and treat a backslash as a slash. A file inside the
 * project folder is stored relative with forward slashes and keeps the case first given; one
 * outside stays absolute. Load errors are thrown as EString with the path, and a line number where
 * one is known.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"
#include "studio/model/estring.h"
#include "studio/model/paths.h"
#include "studio/model/project.h"

namespace {

// A path is made relative only if it lies under the base file's folder. "/P/forms/a.ui" under "/p"
// matches ignoring case, but "/px/A.ui" does not, since the folder must end at a separator. A path
// that is already relative is returned as is.
TEST(ProjectPaths, RelativeOnlyInsideTheFolder) {
  struct Case {
    const char* base;
    const char* path;
    const char* relative;
  };
  const Case cases[] = {
      {"/p/site.vyprj", "/p/Forms/A.ui", "Forms/A.ui"},
      {"/p/site.vyprj", "/P/forms/a.ui", "forms/a.ui"},
      {"c:\\p\\site.vyprj", "C:\\P\\Forms\\A.ui", "Forms/A.ui"},
      {"/p/site.vyprj", "/other/p/A.ui", "/other/p/A.ui"},
      {"/p/site.vyprj", "/px/A.ui", "/px/A.ui"},
      {"/p/site.vyprj", "Forms/A.ui", "Forms/A.ui"},
      {"site.vyprj", "site.vyprj/x.ui", "x.ui"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(PathRelativeToFolderOf(c.base, c.path).c_str(), c.relative) << c.path;
  }
  // Joins a relative path onto the base's folder with backslashes turned into slashes. A base with
  // no separator, "site", gives "site/b.ui".
  EXPECT_STREQ(PathInFolderOf("/p/site.vyprj", "a\\b.ui").c_str(), "/p/a/b.ui");
  EXPECT_STREQ(PathInFolderOf("site", "b.ui").c_str(), "site/b.ui");
  // 0x95 0x5C is one code page 936 character, not a separator.
  EXPECT_STREQ(PathInFolderOf("/p/\x95\x5c\\site.vyprj", "\x95\x5c.ui").c_str(), "/p/\x95\x5c/\x95\x5c.ui");
}

// Leading and inner empty pieces are kept and a trailing one is dropped, so "a," gives just "a".
// Empty text or an empty separator gives no pieces, and separators may be longer than one
// character.
TEST(ProjectPaths, SplitTextKeepsInnerEmptyPieces) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a,b", ",", {"a", "b"}}, {"a,,b", ",", {"a", "", "b"}}, {",a", ",", {"", "a"}},
      {"a,", ",", {"a"}},       {"", ",", {}},                 {"a", "", {}},
      {"a::b", "::", {"a", "b"}},
  };
  for (const Case& c : cases) {
    std::vector<sstring> pieces = SplitText(c.text, c.separator);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.text;
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_STREQ(pieces[i].c_str(), c.pieces[i].c_str()) << c.text;
  }
}

// The absolute, upper-case and backslash forms all name the same file, so only the first is kept,
// stored as "Forms/A.ui". GetUIFilePath resolves it against the project folder, and the project
// name is the file name without its extension.
TEST(Project, FilesAreAddedOnceKeepingTheirCase) {
  CProject project;
  project.SetPath("/p/Site.vyprj");
  EXPECT_STREQ(project.GetName().c_str(), "Site");
  project.AddUIFile("/p/Forms/A.ui");
  project.AddUIFile("/P/FORMS/a.UI");
  project.AddUIFile("Forms\\A.ui");
  ASSERT_EQ(project.GetUIFileCount(), 1);
  EXPECT_STREQ(project.GetUIFileEntry(0).c_str(), "Forms/A.ui");
  EXPECT_STREQ(project.GetUIFilePath(0).c_str(), "/p/Forms/A.ui");
  EXPECT_TRUE(project.Contains("/p/forms/a.ui"));

  project.AddUIFile("/elsewhere/B.ui");
  ASSERT_EQ(project.GetUIFileCount(), 2);
  EXPECT_STREQ(project.GetUIFileEntry(1).c_str(), "/elsewhere/B.ui") << "outside files stay absolute";
  EXPECT_STREQ(project.GetUIFilePath(1).c_str(), "/elsewhere/B.ui");
  EXPECT_TRUE(project.Contains("/elsewhere/B.ui"));
  EXPECT_FALSE(project.Contains("/p/elsewhere/B.ui"));
}

// Removal accepts an absolute path, a relative one in other case, or a backslash form. Removing an
// absent file does nothing.
TEST(Project, RemoveTakesEitherForm) {
  for (const char* form : {"/p/forms/a.ui", "FORMS/A.UI", "Forms\\A.ui"}) {
    CProject project;
    project.SetPath("/p/site.vyprj");
    project.AddUIFile("/p/Forms/A.ui");
    project.AddUIFile("/p/B.ui");
    project.RemoveUIFile(form);
    ASSERT_EQ(project.GetUIFileCount(), 1) << form;
    EXPECT_STREQ(project.GetUIFileEntry(0).c_str(), "B.ui");
    project.RemoveUIFile("/p/none.ui");
    EXPECT_EQ(project.GetUIFileCount(), 1);
  }
}

// An empty project saves as the header body with an empty uifiles block and a Config block of
// three empty strings. A round trip keeps relative and absolute entries, including a name with a
// space, and OutputPath.
TEST(Project, SaveAndLoadTheFile) {
  TempFolder folder;
  CProject project;
  project.SetPath((folder / "site.vyprj").c_str());
  project.Save(project.GetPath());
  EXPECT_EQ(ReadWholeFile(folder / "site.vyprj"),
            "qx7rproject\n{\nuifiles\n{\n}\nConfig\n{\nOutputPath:\"\"\nUIPrevTempFile:\"\"\nUITempFile:\"\"\n}\n}\n");

  project.AddUIFile((folder / "Forms/A.ui").c_str());
  project.AddUIFile("/abs/B c.ui");
  project.OutputPath = "out";
  project.Save(project.GetPath());
  CProject loaded;
  loaded.SetPath(project.GetPath());
  loaded.Load(project.GetPath());
  ASSERT_EQ(loaded.GetUIFileCount(), 2);
  EXPECT_STREQ(loaded.GetUIFileEntry(0).c_str(), "Forms/A.ui");
  EXPECT_STREQ(loaded.GetUIFileEntry(1).c_str(), "/abs/B c.ui");
  EXPECT_STREQ(loaded.OutputPath.c_str(), "out");
}

// Any child of uifiles that has a FileName counts, whatever its key, read as written. The child x
// without one is skipped. A missing Config block clears the stale OutputPath.
TEST(Project, FileFormsThatLoad) {
  TempFolder folder;
  WriteWholeFile(folder / "noconfig.vyprj",
                 "qx7rproject { uifiles { uifile { FileName:a.ui } other { FileName:B.UI } x { } } }");
  CProject project;
  project.OutputPath = "stale";
  project.Load((folder / "noconfig.vyprj").c_str());
  ASSERT_EQ(project.GetUIFileCount(), 2);
  EXPECT_STREQ(project.GetUIFileEntry(1).c_str(), "B.UI") << "read as written";
  EXPECT_TRUE(project.OutputPath.empty());

  // A text with no body leaves the project as it was.
  for (const char* text : {"", "\n  \n"}) {
    WriteWholeFile(folder / "empty.vyprj", text);
    project.Load((folder / "empty.vyprj").c_str());
    EXPECT_EQ(project.GetUIFileCount(), 2) << text;
  }
}

TEST(Project, BadFilesFailAndKeepTheOpenProject) {
  TempFolder folder;
  WriteWholeFile(folder / "other.vyprj", "\n\nsomething { }");
  WriteWholeFile(folder / "damaged.vyprj", "qx7rproject\n{\nuifiles\n{\nuifile FileName\n");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {folder / "none.vyprj", folder / "none.vyprj" + ": 无法读取文件"},
      {folder / "other.vyprj", folder / "other.vyprj" + "(3): 不是项目文件"},
      {folder / "damaged.vyprj", folder / "damaged.vyprj" + "(5): 文件内容有误，无法继续读取"},
  };
  for (const Case& c : cases) {
    CProject project;
    project.SetPath("/p/site.vyprj");
    project.AddUIFile("/p/kept.ui");
    try {
      project.Load(c.path.c_str());
      ADD_FAILURE() << c.path;
    } catch (const EString& error) {
      EXPECT_EQ(std::string(error.GetMessage().c_str()), c.message);
    }
    EXPECT_EQ(project.GetUIFileCount(), 1) << c.path;
  }
  CProject project;
  // Saving to a folder path throws an EString.
  EXPECT_THROW(project.Save(folder.path().c_str()), EString) << "a failed save is reported";
}

}  // namespace
