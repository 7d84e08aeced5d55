/*
 * Tests turning a .ui document into an .aspx page with a compiled template run through ScriptHost,
 * along with the template cache, include preprocessing, page paths, whole-project generation and
 * the loading of script modules. GenerationFixture supplies host, program, demo and the helpers
 * used here. A successful Generate reports two lines, a start line naming the document and a
 * finish line with the elapsed time. Order matters inside the tests: the host keeps a loaded
 * template in UICompileTemplate and a compileAgain flag between runs, so tests call Reset or set
 * the flag to force the next run to load or compile again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "script_host_fixture.h"
#include "tests/support/vyrun_process.h"

namespace {

namespace fs = std::filesystem;

class PageGeneration : public GenerationFixture {
 protected:
  // Generates without asking for a fresh compile: the page text.
  std::string RunTemplateKeepingFlag(const std::string& path) {
    // Leaves compileAgain as it is, so a template the host already holds is reused.
    Generate(path);
    // The page is the source path with its extension replaced by .aspx.
    return PageText(std::string(WithoutExtension(path.c_str()).c_str()) + ".aspx");
  }
};

// Each demo form must give exactly two lines and a page equal byte for byte to its golden copy.
// That page, run through vyrun, must exit 0 and contain a closing html tag, and the login page
// must greet the guest. No log lines may appear.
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
    if (std::string(name) == "login") {
      EXPECT_NE(run.out.find("Hello, guest!"), std::string::npos);
    }
  }
  EXPECT_TRUE(LogLines().empty());
}

// Captions and the other texts typed into properties are text on the page: an at sign
// before a brace would otherwise open a block of page code there.
TEST_F(PageGeneration, TypedTextsReachThePageAsText) {
  CUIDoc doc(SampleDefinitions());
  doc.Load(Demo("forms/table.ui").c_str());
  const xobject<VControlBase> form = doc.GetForm();
  // Puts an at sign before a brace into a form caption, a label, a table cell and a Name. Each
  // must appear on the page with the at sign as &#64;, and the space in the label as &nbsp;.
  form->SetPropString("Caption", "@{title}");
  form->FindChildByName("lblCaption")->SetPropString("Caption", "邮箱 user@{example}.com");
  const xobject<VControlBase> table = form->FindChildByName("prices");
  ASSERT_TRUE(table);
  // The first cell of the table's third row.
  table->GetChildAt(2)->GetChildAt(0)->SetPropString("Caption", "@{cell}@");
  table->SetPropString("Name", "t@{x}");
  // The page is written beside the new path, as forms/mail.aspx.
  doc.SetPath(Demo("forms/mail.ui").c_str());
  CollectedOutput output;
  GenerateDocumentCommand(host, doc, output);
  ASSERT_EQ(output.lines.size(), 2u) << output.lines[1];

  const VyrunOutcome run = RunVyrun(demo, {Demo("forms/mail.aspx")});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char8_t* shown : {u8"<title>&#64;{title}</title>", u8">邮箱&nbsp;user&#64;{example}.com</span>",
                               u8"<td>&#64;{cell}&#64;</td>", u8"<table id=\"t&#64;{x}\""}) {
    EXPECT_NE(run.out.find(reinterpret_cast<const char*>(shown)), std::string::npos) << run.out;
  }
}

// The first run writes uicompile.vyhc without setting compileAgain. While the host holds the
// module, an edited template is ignored. With the template gone, the cache is loaded. A damaged
// cache gives three lines naming the template path, and with neither file the template fails to
// load.
TEST_F(PageGeneration, TheCompiledTemplateIsCachedAndReused) {
  const std::string cache = program / "Controls/uicompile.vyhc";
  const std::string form = Demo("forms/header.ui");
  SetTemplate("@{ echo(\"first\"); }");
  Generate(form);
  ASSERT_TRUE(fs::exists(cache));
  EXPECT_EQ(host.compileAgain, 0);
  // Edits wait for the next run while a module is held.
  WriteWholeFile(program / "Controls/uicompile.tpl", "@{ echo(\"second\"); }");
  EXPECT_EQ(RunTemplateKeepingFlag(form), "first");

  // Without a template the cache is loaded; a damaged cache names the template.
  fs::remove(program / "Controls/uicompile.tpl");
  // Drops the held module so the next run must load it again.
  host.UICompileTemplate.Reset();
  EXPECT_EQ(RunTemplateKeepingFlag(form), "first");
  WriteWholeFile(cache, "not a compiled page");
  host.UICompileTemplate.Reset();
  std::vector<std::string> lines = Generate(form);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "load module failed:" + program.Path() + "Controls/uicompile.tpl");
  fs::remove(cache);
  lines = Generate(form);
  EXPECT_EQ(lines[1], "Load compile template failed!");

  // A template newer than the cache is compiled again; an older one is not.
  WriteWholeFile(program / "Controls/uicompile.tpl", "@{ echo(\"third\"); }");
  // Asks for a fresh compile, so "third" is compiled and cached.
  host.compileAgain = 1;
  Generate(form);
  WriteWholeFile(program / "Controls/uicompile.tpl", "@{ echo(\"fourth\"); }");
  const auto cacheTime = fs::last_write_time(cache);
  // Backdates the template 5 s before the cache, so the cache ("third") is used. Moving it 5 s
  // after makes the next run compile "fourth".
  fs::last_write_time(program / "Controls/uicompile.tpl", cacheTime - std::chrono::seconds(5));
  host.UICompileTemplate.Reset();
  EXPECT_EQ(RunTemplateKeepingFlag(form), "third");
  fs::last_write_time(program / "Controls/uicompile.tpl", cacheTime + std::chrono::seconds(5));
  host.UICompileTemplate.Reset();
  EXPECT_EQ(RunTemplateKeepingFlag(form), "fourth");

  // A cache left from an earlier run goes when the host starts.
  ScriptHost next;
  next.LoadScriptModulesFrom(program.Path().c_str());
  EXPECT_FALSE(fs::exists(cache));
}

// RunTemplate returns the page text and collects errors. After "kept" is written, a run-time
// failure leaves the page as "kept", reports a null uicontrol, and keeps the compiled template
// loaded.
TEST_F(PageGeneration, AFailingTemplateKeepsTheOldPage) {
  const std::string form = Demo("forms/header.ui");
  const std::string page = Demo("forms/header.aspx");
  std::vector<std::string> errors;
  EXPECT_EQ(RunTemplate(" echo(\"kept\"); ", form, &errors), "kept");
  EXPECT_TRUE(errors.empty());
  // The registered object has no control, so "Type" fails at run time.
  EXPECT_EQ(RunTemplate(" echo(\"lost\", uicontrol.Type); ", form, &errors), "kept");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("null uicontrol"), std::string::npos) << errors[0];
  EXPECT_TRUE(host.UICompileTemplate);

  EXPECT_EQ(RunTemplate(" var = ; ", form, &errors), "kept");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].rfind("[1,", 0), 0u) << errors[0];
  EXPECT_FALSE(host.UICompileTemplate);
  EXPECT_EQ(host.compileAgain, 0);

  // An empty output still writes the page.
  EXPECT_EQ(RunTemplate("", form, &errors), "");
  EXPECT_TRUE(fs::exists(page));
}

// Preprocessing with #import<...>#. A leading slash is relative to the Controls folder, and
// anything else is relative to the including file. a.inc and b.inc import each other, and the
// visited set, compared ignoring case, stops the loop after "AB". The level files form a chain
// level1 → level2 → … → level12.
TEST_F(PageGeneration, IncludesExpandOnceAndFailClearly) {
  const std::string controls = program / "Controls";
  fs::create_directories(controls + "/deep");
  WriteWholeFile(controls + "/a.inc", "A#import<b.inc>#");
  WriteWholeFile(controls + "/b.inc", "B#import</a.inc>#");
  WriteWholeFile(controls + "/deep/c.inc", "C#import<../b.inc>#");
  for (int level = 1; level <= 11; ++level) {
    WriteWholeFile(controls + "/deep/level" + std::to_string(level) + ".inc",
                   "L" + std::to_string(level) + "#import<level" + std::to_string(level + 1) + ".inc>#");
  }
  struct Case {
    const char* label;
    std::string top;
    bool ok;
    const char* expected;  // the text, or the error
  };
  const Case cases[] = {
      {"a file twice is inserted at its first place", "[#import<a.inc>#|#import<b.inc>#]", true, "[AB|]"},
      {"the visited set ignores letter case", "[#import<a.inc>#|#import<A.INC>#]", true, "[AB|]"},
      {"base-relative and ../ paths", "#import</deep/c.inc>#", true, "CBA"},
      {"a missing file inserts nothing", "x#import<missing.inc>#y", true, "xy"},
      {"no closing mark", "x#import<a.inc", false, "wrong include format"},
      {"above the top folder", "#import<../../../../../../../../../../../../../../../x.inc>#", false,
       "wrong include path"},
      {"ten levels below the template", "#import</deep/level3.inc>#", true, nullptr},
      {"eleven levels below the template", "#import</deep/level2.inc>#", false, "Nest precompile is too deep"},
  };
  // level12 ends the chain with plain text. It is written before any case runs.
  WriteWholeFile(controls + "/deep/level12.inc", "end");
  for (const Case& c : cases) {
    // Precompile fills visited, output, error and nesting, so each case starts them fresh.
    std::set<sstring> visited;
    sstring output;
    sstring error;
    int32_t nesting = 0;
    WriteWholeFile(controls + "/top.tpl", c.top);
    const bool ok = Precompile(visited, (program / "Controls").c_str(), (controls + "/top.tpl").c_str(), "",
                               output, error, nesting);
    EXPECT_EQ(ok, c.ok) << c.label << ": " << error.c_str();
    // A null expectation marks the ten-level case. Starting at level3 gives ten imports down to
    // level12, so its output is the joined chain texts. Starting at level2 needs eleven and fails
    // as too deep.
    if (!c.expected) {
      EXPECT_EQ(std::string(output.c_str()), "L3L4L5L6L7L8L9L10L11end") << c.label;
    } else if (c.ok) {
      EXPECT_EQ(std::string(output.c_str()), c.expected) << c.label;
    } else {
      EXPECT_EQ(std::string(error.c_str()), c.expected) << c.label;
    }
  }

  // The same broken import inside the real template gives three lines, the second carrying the
  // preprocessing failure with its desc. No compile is requested and no template is held.
  SetTemplate("@{ echo(1); }#import<a.inc");
  const std::vector<std::string> lines = Generate(Demo("forms/header.ui"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "预处理失败！desc:wrong include format");
  EXPECT_EQ(host.compileAgain, 0);
  EXPECT_FALSE(host.UICompileTemplate);
}

// Only the last path part's extension is replaced. "v1.2/plain" gives "v1.2/plain.aspx", so the
// dot in the folder is not taken as an extension. "b.form.ui" gives "b.form.aspx".
TEST_F(PageGeneration, PagesGoBesideTheirDocumentNamedAfterTheFile) {
  SetTemplate("@{ echo(\"page\"); }");
  fs::create_directories(demo / "v1.2");
  CUIDoc doc(SampleDefinitions());
  doc.Load(Demo("forms/header.ui").c_str());
  struct Case {
    const char* saveAs;
    const char* page;
  };
  const Case cases[] = {{"v1.2/plain", "v1.2/plain.aspx"}, {"v1.2/a.ui", "v1.2/a.aspx"}, {"b.form.ui", "b.form.aspx"}};
  for (const Case& c : cases) {
    doc.SetPath((demo / c.saveAs).c_str());
    CollectedOutput output;
    GenerateDocumentCommand(host, doc, output);
    EXPECT_EQ(output.lines.size(), 2u) << c.saveAs;
    EXPECT_EQ(PageText(demo / c.page), "page") << c.saveAs;
  }
  // Checks that the name was not cut at the folder's dot.
  EXPECT_FALSE(fs::exists(demo / "v1.aspx"));

  // An untitled document and a page that cannot be written are reported.
  doc.SetPath("");
  CollectedOutput untitled;
  GenerateOpenDocumentCommand(host, doc, untitled);
  ASSERT_EQ(untitled.lines.size(), 1u);
  // A directory at the page path makes the page unwritable. The single line names that page path.
  fs::create_directories(demo / "blocked.aspx");
  doc.SetPath((demo / "blocked.ui").c_str());
  CollectedOutput blocked;
  GenerateOpenDocumentCommand(host, doc, blocked);
  ASSERT_EQ(blocked.lines.size(), 1u);
  EXPECT_EQ(blocked.lines[0], "页面文件无法写入:" + demo / "blocked.aspx");
}

// The template echoes uicontrol.URL, so each page holds its site path, for example
// "/forms/table.aspx".
TEST_F(PageGeneration, TheProjectCommandStopsAtTheFirstFailure) {
  SetTemplate("@{ echo(uicontrol.URL); }");
  CollectedOutput output;
  GenerateProjectCommand(host, *host.project, SampleDefinitions(), output);
  ASSERT_EQ(output.lines.size(), 4u);
  EXPECT_EQ(output.lines[0], "正在生成 " + Demo("forms/login.ui"));
  EXPECT_EQ(output.lines[2], "正在生成 " + Demo("forms/header.ui"));
  EXPECT_EQ(PageText(Demo("forms/table.aspx")), "/forms/table.aspx");

  // Adding login while it is present changes nothing, but removing and adding it again moves it to
  // the end, after the missing gone.ui. The run reports gone.ui and stops, so the deleted
  // login.aspx is not written again.
  host.project->AddUIFile(Demo("forms/gone.ui").c_str());
  host.project->AddUIFile(Demo("forms/login.ui").c_str());
  fs::remove(Demo("forms/login.aspx"));
  host.project->RemoveUIFile(Demo("forms/login.ui").c_str());
  host.project->AddUIFile(Demo("forms/login.ui").c_str());
  GenerateProjectCommand(host, *host.project, SampleDefinitions(), output);
  ASSERT_EQ(output.lines.size(), 5u);
  EXPECT_EQ(output.lines[2], "正在生成 " + Demo("forms/gone.ui"));
  EXPECT_NE(output.lines[3].find("gone.ui"), std::string::npos);
  EXPECT_FALSE(fs::exists(Demo("forms/login.aspx")));
}

// Milliseconds are shown as seconds with three decimals: 1005 gives "1.005" and 61230 gives
// "61.230".
TEST(GenerationTiming, ElapsedTimeHasThreeDecimals) {
  EXPECT_STREQ(FormatElapsed(1005).c_str(), "1.005");
  EXPECT_STREQ(FormatElapsed(0).c_str(), "0.000");
  EXPECT_STREQ(FormatElapsed(61230).c_str(), "61.230");
}

// The demo's header generated as a document saved in the program folder.
CollectedOutput GenerateHeaderIn(ScriptHost& host, const ProgramFolder& program) {
  // Loads the sample header and saves its path into the program folder, so any page lands at
  // program/header.aspx.
  CUIDoc doc(SampleDefinitions());
  doc.Load(SamplePath("studio/demo/forms/header.ui").c_str());
  doc.SetPath((program / "header.ui").c_str());
  CollectedOutput output;
  GenerateDocumentCommand(host, doc, output);
  return output;
}

// With only libvybase.so, loading still succeeds with base, uicontrol and log but no script or
// server. StopWebServer is allowed with no server. Generation fails to load the template and
// writes no page.
TEST(ScriptHostLoading, WithoutTheEngineGenerationFailsClearly) {
  ProgramFolder program({"libvybase.so"});
  ScriptHost host;
  ASSERT_TRUE(host.LoadScriptModulesFrom(program.Path().c_str()));
  EXPECT_TRUE(host.GetBase());
  EXPECT_FALSE(host.GetScript());
  EXPECT_FALSE(host.GetServer());
  EXPECT_TRUE(host.GetUIControl());
  EXPECT_TRUE(host.GetLog());
  host.StopWebServer();
  const CollectedOutput output = GenerateHeaderIn(host, program);
  ASSERT_EQ(output.lines.size(), 3u);
  EXPECT_EQ(output.lines[1], "Load compile template failed!");
  EXPECT_FALSE(fs::exists(program / "header.aspx"));
}

// With the server and script modules, the server reports status 1 after loading, and stopping it
// twice is allowed.
TEST(ScriptHostLoading, WithTheServerItIsInitialisedAndStoppedFirst) {
  ProgramFolder program({"libvybase.so", "libvyws.so", "libvyscript.so"});
  ScriptHost host;
  host.LoadScriptModulesFrom(program.Path().c_str());
  ASSERT_TRUE(host.GetServer());
  EXPECT_EQ(host.GetServer()->GetStatus(), 1);
  host.StopWebServer();
  host.StopWebServer();  // exit stops it twice
  // The studio's log is the one pages reach.
  WriteWholeFile(program / "Controls/uicompile.tpl", "@{ log.Infor(\"from the template\"); }");
  const CollectedOutput output = GenerateHeaderIn(host, program);
  EXPECT_EQ(output.lines.size(), 2u);
  // The template's log.Infor call reaches the studio's log, which drains exactly one line prefixed
  // "<infor> ".
  const std::vector<sstring> lines = host.GetLog()->Drain();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(lines[0].c_str(), "<infor> from the template");
  // Unloading clears both the server and the script module.
  host.UnloadScriptModules();
  EXPECT_FALSE(host.GetServer());
  EXPECT_FALSE(host.GetScript());
}

}  // namespace
