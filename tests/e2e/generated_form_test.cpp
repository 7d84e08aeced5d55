// A form whose texts are characters whose code page 936 bytes also form valid UTF-8, and a
// caption holding "@{": the studio's model generates its page, vyas serves it, and headless
// Chromium reads each text back as the designer typed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/server/root_folder.h"
#include "tests/server/vyas_process.h"
#include "tests/studio/model/script_host_fixture.h"
#include "tests/support/loopback_client.h"

namespace {

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Literals here are code page 936, as the studio's documents are.
const char kForm[] =
    "Form { drawstyle:form iscontainer:1 designable:1\n"
    " Name { Value:f ValueType:string } Caption { Value:\"每页\" ValueType:string }\n"
    " @ {\n"
    "  Label { drawstyle:label iscontainer:0 designable:1\n"
    "   Name { Value:a ValueType:string } Caption { Value:\"实时\" ValueType:string } }\n"
    "  Label { drawstyle:label iscontainer:0 designable:1\n"
    "   Name { Value:b ValueType:string } Caption { Value:\"小学\" ValueType:string } }\n"
    "  Edit { drawstyle:edit iscontainer:0 designable:1\n"
    "   Name { Value:c ValueType:string } Text { Value:\"一些\" ValueType:string } }\n"
    "  Button { drawstyle:button iscontainer:0 designable:1\n"
    "   Name { Value:d ValueType:string } Caption { Value:\"统一\" ValueType:string } }\n"
    "  Label { drawstyle:label iscontainer:0 designable:1\n"
    "   Name { Value:e ValueType:string } Caption { Value:\"邮箱user@{example}.com\" ValueType:string } }\n"
    " }\n"
    "}\n";

TEST(GeneratedForm, ReachesTheBrowserAsTyped) {
  for (const char* program : {"chromium", "chromedriver", "python3"}) {
    if (!Installed(program)) GTEST_SKIP() << program << " is not installed";
  }
  ProgramFolder program({"libvybase.so", "libvyscript.so"});
  ScriptHost host;
  ASSERT_TRUE(host.LoadScriptModulesFrom(program.Path().c_str()));
  server_test::RootFolder root;
  root.Write("site/form.ui", kForm);
  CUIDoc doc(SampleDefinitions());
  doc.Load((root / "site/form.ui").c_str());
  CollectedOutput generated;
  GenerateDocumentCommand(host, doc, generated);
  ASSERT_EQ(generated.lines.size(), 2u) << generated.lines.back();

  const int port = http_test::FreePort();
  root.WriteConfig("config {\n server { port:" + std::to_string(port) + " }\n vd { path:" + (root / "site") +
                   " files { 1:aspx } }\n}\n");
  server_test::VyasProcess vyas({root.path()});
  ASSERT_TRUE(vyas.WaitForOutput("http://")) << vyas.err();
  TempFolder profile;
  ChildProcess browser("/usr/bin/env", {"python3", E2E_FOLDER "/generated_form_browser.py", "--url",
                                        "http://127.0.0.1:" + std::to_string(port) + "/form.aspx", "--profile",
                                        profile.path()});
  // Chromium's start takes seconds on a loaded machine; the script bounds each step itself.
  ASSERT_EQ(browser.WaitWithin(120), 0) << browser.out() << browser.err();
  const std::vector<std::string> shown = {"title 每页", "a 实时", "b 小学", "c 一些", "d 统一", "e 邮箱user@{example}.com"};
  std::string expected;
  for (const std::string& line : shown) expected += platform::AnsiToUtf8(line) + "\n";
  EXPECT_EQ(browser.out(), expected);
  vyas.Signal(SIGTERM);
  EXPECT_EQ(vyas.Wait(), 0) << vyas.err();
}

}  // namespace
