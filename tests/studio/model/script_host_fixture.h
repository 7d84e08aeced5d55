// A program folder for the script host: the platform libraries linked in from the
// build, the page template and definitions copied, so a test may edit them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/xmodule.h"
#include "platform/codepage.h"
#include "model_fixtures.h"
#include "studio/model/project.h"
#include "studio/model/studio_log.h"
#include "studio/model/page_generation.h"
#include "studio/model/paths.h"
#include "studio/model/script_host.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

// The build's libraries stay loaded for the whole run, so hosts that come and go
// share one copy of each instead of loading and unloading them. They are unloaded
// before the check that no thread outlives the tests.
class KeptLibraries : public ::testing::EmptyTestEventListener {
 public:
  void Load() {
    if (server_.IsLoaded()) return;
    script_.Load(VYSCRIPT_LIBRARY_PATH, nullptr);
    base_.Load(VYBASE_LIBRARY_PATH, nullptr);
    server_.Load(VYWS_LIBRARY_PATH, nullptr);
  }
  void OnEnvironmentsTearDownStart(const ::testing::UnitTest&) override {
    FreeModule(server_);
    FreeModule(script_);
    FreeModule(base_);
  }

 private:
  XModule script_;
  XModule base_;
  XModule server_;
};

inline void KeepPlatformLibraries() {
  static KeptLibraries* const kept = [] {
    auto* listener = new KeptLibraries;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);  // owned by gtest
    return listener;
  }();
  kept->Load();
}

class ProgramFolder {
 public:
  // libraries: any of "libvybase.so", "libvyscript.so", "libvyws.so".
  explicit ProgramFolder(const std::vector<std::string>& libraries = {"libvybase.so", "libvyscript.so"}) {
    namespace fs = std::filesystem;
    KeepPlatformLibraries();
    const fs::path built = fs::path(VYSCRIPT_LIBRARY_PATH).parent_path();
    for (const std::string& library : libraries) {
      if (fs::exists(built / library)) fs::create_symlink(built / library, folder_ / library);
    }
    fs::copy(built / "Controls", folder_ / "Controls", fs::copy_options::recursive);
  }
  std::string Path() const { return folder_.path() + "/"; }
  std::string operator/(const std::string& name) const { return folder_ / name; }

 private:
  TempFolder folder_;
};

// The compile list as lines.
class CollectedOutput : public GenerationOutput {
 public:
  void Clear() override { lines.clear(); }
  void AddLines(const sstring& text) override {
    for (const sstring& line : SplitText(text, "\n")) lines.push_back(line.c_str());
  }
  std::vector<std::string> lines;
};

// A host over a program folder of its own, and the demo project copied.
class GenerationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host.LoadScriptModulesFrom(program.Path().c_str());
    std::filesystem::copy(SamplePath("studio/demo"), demo.path(), std::filesystem::copy_options::recursive);
    host.project = new CProject;
    host.project->Load(Demo("demo.vyprj").c_str());
    host.project->SetPath(Demo("demo.vyprj").c_str());
  }
  std::string Demo(const std::string& name) const { return demo / name; }
  // Generates the document at path as the design view does; the compile list.
  std::vector<std::string> Generate(const std::string& path) {
    CUIDoc doc(SampleDefinitions());
    doc.Load(path.c_str());
    CollectedOutput output;
    GenerateDocumentCommand(host, doc, output);
    return output.lines;
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (const sstring& line : host.GetLog()->Drain()) lines.push_back(line.c_str());
    return lines;
  }
  // Replaces the page template; the next generation compiles it.
  void SetTemplate(const std::string& text) {
    WriteWholeFile(program / "Controls/uicompile.tpl", text);
    host.compileAgain = 1;
  }
  // Runs a template body over the document at path: the page it wrote, and the
  // lines printed between the start and the timing lines.
  std::string RunTemplate(const std::string& body, const std::string& path, std::vector<std::string>* errors = nullptr) {
    SetTemplate("@{" + body + "}");
    const std::vector<std::string> lines = Generate(path);
    if (errors) *errors = std::vector<std::string>(lines.begin() + 1, lines.end() - 1);
    return PageText(std::string(WithoutExtension(path.c_str()).c_str()) + ".aspx");
  }
  // A generated page's text in code page 936, after the byte-order mark of its UTF-8.
  static std::string PageText(const std::string& page) {
    const std::string bytes = ReadWholeFile(page);
    const std::string mark = "\xEF\xBB\xBF";
    EXPECT_EQ(bytes.compare(0, mark.size(), mark), 0) << page << " starts without its mark";
    return platform::Utf8ToAnsi(std::string_view(bytes).substr(std::min(bytes.size(), mark.size())));
  }

  ProgramFolder program;
  ScriptHost host;
  TempFolder demo;
};
