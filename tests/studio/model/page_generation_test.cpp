#include <gtest/gtest.h>

#include <filesystem>

#include "script_host_fixture.h"
#include "studio/model/estring.h"
#include "studio/model/project.h"
#include "studio/model/studio_log.h"
#include "tests/support/vyrun_process.h"

namespace {

namespace fs = std::filesystem;

class PageGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    host.LoadScriptModulesFrom(program.Path().c_str());
    fs::copy(SamplePath("studio/demo"), demo.path(), fs::copy_options::recursive);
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

  ProgramFolder program;
  ScriptHost host;
  TempFolder demo;
};

TEST_F(PageGeneration, DemoFormsGiveTheirGoldenPages) {
  for (const char* name : {"login", "table"}) {
    const std::vector<std::string> lines = Generate(Demo(std::string("forms/") + name + ".ui"));
    ASSERT_EQ(lines.size(), 2u) << name << ": " << lines[1];
    EXPECT_EQ(lines[0], "正在生成 " + Demo(std::string("forms/") + name + ".ui"));
    EXPECT_EQ(lines[1].rfind("生成结束   用时：", 0), 0u) << lines[1];
    const std::string page = ReadWholeFile(Demo(std::string("forms/") + name + ".aspx"));
    EXPECT_EQ(page, ReadWholeFile(std::string(STUDIO_TEST_DIR) + "/golden/" + name + ".aspx")) << name;
    const VyrunOutcome run = RunVyrun(demo, {Demo(std::string("forms/") + name + ".aspx")});
    EXPECT_EQ(run.status, 0) << name << ": " << run.err;
    EXPECT_NE(run.out.find("</html>"), std::string::npos) << name;
    if (std::string(name) == "login") EXPECT_NE(run.out.find("Hello, guest!"), std::string::npos);
  }
  EXPECT_TRUE(LogLines().empty());
}

}  // namespace
