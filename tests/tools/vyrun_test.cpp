// vyrun as a user runs it: a page's output on stdout, errors on stderr with status 1,
// compiled pages saved beside their source and run again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/support/self_making_classes.h"
#include "tests/support/vyrun_process.h"

namespace {

namespace fs = std::filesystem;

TEST(Vyrun, RunsAPageAndPrintsItsOutputAsUtf8) {
  TempFolder folder;
  WriteWholeFile(folder / "page.vyh", "<b>@{ echo(6 * 7); }</b>\n@{ var z = 0.0; echo(10 / z); }");
  VyrunOutcome run = RunVyrun(folder, {folder / "page.vyh"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, platform::AnsiToUtf8("[0,0]被0除\nCallStack:\n")) << "engine texts leave as UTF-8";

  WriteWholeFile(folder / "page.vyh", "<b>@{ echo(6 * 7); }</b>\n");
  run = RunVyrun(folder, {folder / "page.vyh"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "<b>42</b>\n");
  EXPECT_EQ(run.err, "");
}

TEST(Vyrun, ACompileErrorGoesToStderrWithStatusOne) {
  TempFolder folder;
  WriteWholeFile(folder / "bad.vyh", "@{\nvar x = 1;\n  echo(y);\n}");
  const VyrunOutcome run = RunVyrun(folder, {folder / "bad.vyh"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, folder / "bad.vyh" + "[3,9]undefined var:y\n") << "the page as given, then its place";
  EXPECT_FALSE(fs::exists(folder / "bad.vyhc"));
}

TEST(Vyrun, SavesTheCompiledPageBesideItsSourceAndRunsIt) {
  TempFolder folder;
  WriteWholeFile(folder / "list.aspx", "@{ var i = 0; for (i = 3; i > 0; i--) echo(i, \" \"); end }go\n");
  VyrunOutcome run = RunVyrun(folder, {"--save", folder / "list.aspx"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "3 2 1 go\n");
  ASSERT_TRUE(fs::exists(folder / "list.vyhc"));

  fs::remove(folder / "list.aspx");
  run = RunVyrun(folder, {folder / "list.vyhc"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "3 2 1 go\n");

  std::string image = ReadWholeFile(folder / "list.vyhc");
  image[image.size() / 2] ^= 1;
  WriteWholeFile(folder / "list.vyhc", image);
  run = RunVyrun(folder, {folder / "list.vyhc"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is not a sound compiled page"), std::string::npos) << run.err;

  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
  }
}

TEST(Vyrun, RefusesWhatItCannotRun) {
  TempFolder folder;
  WriteWholeFile(folder / "page.vyhc", "");
  // Sparse: 2 GiB of length, no disk. The engine counts a page's bytes in an int32.
  WriteWholeFile(folder / "huge.vyh", "");
  fs::resize_file(folder / "huge.vyh", std::uintmax_t(1) << 31);
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* message;
  } cases[] = {
      {{}, 2, "no page given"},
      {{"--fast", "page.vyh"}, 2, "unknown option --fast"},
      {{"a.vyh", "b.vyh"}, 2, "only one page"},
      {{folder / "missing.vyh"}, 2, "cannot read"},
      {{folder.path()}, 2, "cannot read"},
      {{"--save", folder / "page.vyhc"}, 2, "already saved"},
      {{folder / "page.vyhc"}, 1, "is not a sound compiled page"},
      {{folder / "huge.vyh"}, 2, "is too large for a page"},
  };
  for (const auto& c : cases) {
    const VyrunOutcome run = RunVyrun(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(Vyrun, AnOutputThatCannotBeWrittenFailsWithAMessage) {
  TempFolder folder;
  WriteWholeFile(folder / "page.vyh", "@{ echo(\"hello\"); }");
  const struct {
    VyrunStdout output;
    std::vector<std::string> arguments;
    const char* reason;
  } cases[] = {
      {VyrunStdout::kFullDisk, {folder / "page.vyh"}, "No space left on device"},
      {VyrunStdout::kFullDisk, {"--help"}, "No space left on device"},
      {VyrunStdout::kPipeWithoutReader, {folder / "page.vyh"}, "Broken pipe"},
      {VyrunStdout::kClosed, {folder / "page.vyh"}, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    const VyrunOutcome run = RunVyrun(folder, c.arguments, VYRUN_PATH, c.output);
    EXPECT_EQ(run.status, 2) << c.reason << ": killed by a signal shows as -1";
    EXPECT_NE(run.err.find(std::string("vyrun: cannot write the output: ") + c.reason), std::string::npos) << run.err;
  }
}

// At exit the engine releases the class objects it registered before it unloads their
// library; the other order calls into unmapped code.
TEST(Vyrun, ExitsCleanlyAfterUsingTheClassLibraries) {
  TempFolder folder;
  WriteWholeFile(folder / "page.vyh",
                 "@{ var a = array.Create(); a.Add(tool, date.Create(2014, 7, 8)); echo(a[1], \" \", typeof(a[0])); }");
  const VyrunOutcome run = RunVyrun(folder, {folder / "page.vyh"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "2014-07-08 helper");
}

// Making an object that makes itself, by any path, counts against the call depth on
// either form: the run ends with the error (status 1), or a try catches it; it never
// takes the process down.
TEST(Vyrun, ObjectsThatMakeThemselvesEndWithCallStackOverflow) {
  TempFolder folder;
  for (const test_support::SelfMakingClasses& c : test_support::SelfMakingClassesTable()) {
    WriteWholeFile(folder / "page.vyh", test_support::SelfMakingPage(c));
    WriteWholeFile(folder / "caught.vyh", test_support::SelfMakingPageCaught(c));
    for (const char* form : {"--plain-tree", ""}) {
      std::vector<std::string> arguments{folder / "page.vyh"};
      if (*form) arguments.insert(arguments.begin(), form);
      VyrunOutcome run = RunVyrun(folder, arguments);
      EXPECT_EQ(run.status, 1) << c.what << " " << form;
      EXPECT_EQ(run.out, "") << c.what << " " << form;
      EXPECT_NE(run.err.find("call stack overflow"), std::string::npos) << c.what << " " << form << ": " << run.err;

      arguments.back() = folder / "caught.vyh";
      run = RunVyrun(folder, arguments);
      EXPECT_EQ(run.status, 0) << c.what << " " << form << ": " << run.err;
      EXPECT_EQ(run.out, "call stack overflow after") << c.what << " " << form;
    }
  }
}

// The compiler reads a page as a C text: a zero byte inside is refused where it stands,
// as a byte the compiler cannot take, instead of ending the page there.
TEST(Vyrun, APageHoldingAZeroByteIsRefusedAtIt) {
  TempFolder folder;
  const struct {
    std::string page;
    const char* error;
  } cases[] = {
      {std::string("AB\0CD@{ echo(\"x\"); }", 20), "[1,3]Unknown char:0x00\n"},
      {std::string("<p>\n@{ echo(\"x\");\n  var s = \"a\0b\"; }", 36), "[3,14]Unknown char:0x00\n"},
      {std::string("\0", 1), "[1,1]Unknown char:0x00\n"},
  };
  for (const auto& c : cases) {
    WriteWholeFile(folder / "page.vyh", c.page);
    const VyrunOutcome run = RunVyrun(folder, {folder / "page.vyh"});
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_EQ(run.out, "") << c.error;
    EXPECT_EQ(run.err, folder / "page.vyh" + c.error);
  }
}

TEST(Vyrun, LoadsTheEngineFromItsOwnFolder) {
  TempFolder folder;
  fs::copy_file(VYRUN_PATH, folder / "vyrun");
  fs::permissions(folder / "vyrun", fs::perms::owner_all);
  WriteWholeFile(folder / "page.vyh", "hello");
  const VyrunOutcome run = RunVyrun(folder, {folder / "page.vyh"}, folder / "vyrun");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("cannot load libvyscript.so"), std::string::npos) << run.err;
}

// The engine loads its class libraries beside it and goes on without them. Without VyBase
// hardly a page runs, so vyrun refuses as for a missing engine; without VyDB, or with a VyDB
// whose MariaDB client cannot be loaded, it names what pages lack and runs the page.
TEST(Vyrun, AClassLibraryThatCannotBeLoadedIsNamed) {
  const fs::path bin = fs::path(VYRUN_PATH).parent_path();
  const struct {
    const char* what;
    std::vector<std::string> copied;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"no libvybase.so", {"libvyscript.so", "libvydb.so"}, 2, "", "vyrun: cannot load libvybase.so ("},
      {"no libvydb.so", {"libvyscript.so", "libvybase.so"}, 0, "hello",
       "vyrun: warning: cannot load libvydb.so ("},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    fs::copy_file(VYRUN_PATH, folder / "vyrun");
    for (const std::string& library : c.copied) fs::copy_file(bin / library, folder / library);
    WriteWholeFile(folder / "page.vyh", "hello");
    const VyrunOutcome run = RunVyrun(folder, {folder / "page.vyh"}, folder / "vyrun");
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << c.what << ": " << run.err;
    EXPECT_TRUE(!run.err.empty() && run.err.back() == '\n') << c.what;
  }
}

}  // namespace
