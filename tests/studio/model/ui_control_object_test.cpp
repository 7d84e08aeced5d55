/*
 * Tests the script-side UIControl wrapper and the Log object through GenerationFixture. SetUp
 * builds a probe form and saves it beside the demo header. Most tests then run a template snippet
 * against the probe and compare the echoed page text. Other tests call the wrapper's IsEnd, Each
 * and Call directly. The last test drains a shared Script_Log while eight threads write to it, and
 * checks that each call's lines come out together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "script_host_fixture.h"
#include "studio/model/ui_control_object.h"

namespace {

class UIControlObject : public GenerationFixture {
 protected:
  // Builds the probe from the demo header so the form keeps the header's own properties, which the
  // "Position/Width" case reads.
  void SetUp() override {
    GenerationFixture::SetUp();
    // Probe: outer submit area > inner submit area > edit; a label; an empty box;
    // a grid that the page template does not know.
    xobject<ControlDefinitions> definitions = SampleDefinitions();
    CUIDoc doc(definitions);
    doc.Load(Demo("forms/header.ui").c_str());
    xobject<VControlBase> form = doc.GetForm();
    while (form->GetChildCount() > 0) form->RemoveChild(form->GetChildAt(0));
    // Returns the new control so calls can nest: add(add(outer, ...), "Edit", "e1") builds outer >
    // inner > e1.
    auto add = [&](const xobject<VControlBase>& parent, const char* type, const char* name) {
      xobject<VControlBase> control = CreateControlFromDefinition(*definitions->FindDefinition(type));
      control->SetName(name);
      parent->AddChild(control);
      return control;
    };
    xobject<VControlBase> outer = add(form, "SubmitArea", "outer");
    add(add(outer, "SubmitArea", "inner"), "Edit", "e1");
    add(form, "Label", "lbl")->SetPropString("Caption", "Hi");
    add(form, "Box", "emptyBox");
    add(form, "Grid", "g1");
    // Saved under forms/, which the URL case reports as /forms/probe.aspx.
    probe = Demo("forms/probe.ui");
    doc.Save(probe.c_str());
  }
  // Prepends a LoadForm call so every body can use f, and fails the test on the first template
  // error while still returning whatever page was produced.
  std::string Run(const std::string& body) {
    std::vector<std::string> errors;
    const std::string page = RunTemplate(" var f = uicontrol.LoadForm(); " + body, probe, &errors);
    EXPECT_TRUE(errors.empty()) << body << ": " << (errors.empty() ? "" : errors[0]);
    return page;
  }

  std::string probe;
};

TEST_F(UIControlObject, WalksTheDocumentsForm) {
  // Traces: "Form,4,1,1" is four children (outer, lbl, emptyBox, g1) followed by booleans echoed
  // as 1. "Hi[]601" shows an unknown property path echoing as empty, and a width of 600 plus 1.
  // GetChild(4) fails because valid indexes run from 0 to 3. Property names are case-sensitive, so
  // childcount is not found.
  const struct {
    const char* body;
    const char* page;
  } cases[] = {
      {"echo(uicontrol.URL);", "/forms/probe.aspx"},
      {"echo(f.Type, \",\", f.ChildCount, \",\", f.IsContainer, \",\", f.Parent == null);", "Form,4,1,1"},
      {"var e = f.FindChild(\"outer\").FindChild(\"inner\").GetChild(0);"
       " echo(e.AsString(\"Name\"), \" in \", e.ParentSubmitArea.AsString(\"Name\"), \" in \", e.Parent.Parent.AsString(\"Name\"));",
       "e1 in inner in outer"},
      {"echo(f.FindChild(\"lbl\").ParentSubmitArea == null, f.FindChild(\"nobody\") == null);", "11"},
      {"var n = 0; each (c, f.FindChild(\"emptyBox\")) n++; end echo(n);", "0"},
      {"each (c, f) echo(c.AsString(\"Name\"), \";\"); end", "outer;lbl;emptyBox;g1;"},
      {"echo(f.FindChild(\"lbl\").AsString(\"Caption\"), \"[\", f.AsString(\"No/Such\"), \"]\", f.AsInt(\"Position/Width\") + 1);",
       "Hi[]601"},
      {"echo(f.LoadControlByFile(\"/forms/header.ui\").ChildCount);", "2"},
      {"try echo(f.childcount); catch (var e) echo(e); end",
       "Exception! code:[1] desc:[GetProp UIControl.childcount not implement!]"},
      {"try f.GetChild(); catch (var e) echo(e); end", "Exception! code:[1] desc:[missing arg]"},
      {"try f.GetChild(4); catch (var e) echo(e); end", "Exception! code:[1] desc:[out of bound(array)]"},
      {"try f.LoadControlByFile(\"/forms/none.ui\"); catch (var e) echo(e); end",
       "Exception! code:[1] desc:[用户控件引用的文件不能正常打开:/forms/none.ui]"},
      {"try uicontrol.FindChild(\"x\"); catch (var e) echo(e); end", "Exception! code:[1] desc:[null uicontrol]"},
  };
  // Each body gets a fresh template run against the same saved probe file.
  for (const auto& c : cases) EXPECT_EQ(Run(c.body), c.page) << c.body;
  // Unbound after the run: a page the server runs later finds no document that may be gone.
  EXPECT_EQ(host.GetUIControl()->GetDocument(), nullptr);
}

TEST_F(UIControlObject, WithoutAProjectPathsAreTheDocumentsFolder) {
  // With no project, paths are taken relative to the document's own folder, so the URL loses its
  // /forms prefix and /header.ui resolves beside the probe.
  host.project = nullptr;
  EXPECT_EQ(Run("echo(uicontrol.URL);"), "/probe.aspx");
  EXPECT_EQ(Run("echo(f.LoadControlByFile(\"/header.ui\").ChildCount);"), "2");
}

TEST_F(UIControlObject, AnOpenDocumentIsReadFromMemory) {
  xobject<CUIDoc> open(new CUIDoc(SampleDefinitions()));
  open->Load(Demo("forms/header.ui").c_str());
  open->GetForm()->RemoveChild(open->GetForm()->GetChildAt(0));
  // The hook hands back the in-memory copy, which has one child removed. The result 1 rather than
  // 2 shows that an open document is preferred over the file on disk.
  host.findOpenDocument = [&](const sstring& path) {
    return CompareTextNoCase(path.c_str(), Demo("forms/header.ui").c_str()) == 0 ? open : nullptr;
  };
  EXPECT_EQ(Run("echo(f.LoadControlByFile(\"/forms/header.ui\").ChildCount);"), "1");
  // Resets the hook so the fixture's later tests read from disk again.
  host.findOpenDocument = nullptr;
}

TEST_F(UIControlObject, TheTemplateWarnsOfUnknownControls) {
  // Installs the real compile template over the fixture's one, so Generate runs the template's own
  // check for control types.
  std::filesystem::copy_file(SamplePath("studio/Controls/uicompile.tpl"), program / "Controls/uicompile.tpl",
                             std::filesystem::copy_options::overwrite_existing);
  // Forces the page to be compiled again even if an earlier output exists.
  host.compileAgain = 1;
  const std::vector<std::string> lines = Generate(probe);
  // The unknown Grid is skipped, and exactly one warning line names both its type and its name.
  EXPECT_EQ(lines.size(), 2u);
  const std::vector<std::string> logged = LogLines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "<warning> unknown control type Grid of g1 skipped");
}

// With one child, only index 0 is valid. IsEnd reports 1 as the end, and Each rejects both -1 and
// 1 with code 2 instead of the code 1 used by script-level errors.
TEST_F(UIControlObject, EnumerationPastTheEndFailsWithCodeTwo) {
  xobject<VControlBase> box = MakeControl("Box", "box");
  AddControl(box, "Label", "label", {});
  sobject<uicontrol> wrapper(new uicontrol(&host, box));
  _vm_data out = VmNull();
  EXPECT_FALSE(wrapper->IsEnd(VmInt(0)));
  EXPECT_TRUE(wrapper->IsEnd(VmInt(1)));
  for (int32_t index : {-1, 1}) {
    try {
      wrapper->Each(&out, VmInt(index));
      ADD_FAILURE() << index;
    } catch (IScriptException* thrown) {
      // Takes ownership of the thrown exception so it is released when the catch block ends.
      sobject<IScriptException> held(thrown);
      EXPECT_EQ(thrown->GetCode(), 2);
      EXPECT_STREQ(thrown->GetDescription(), "out of bound");
    }
  }
  // A fractional index of 0.9 still selects the single child and yields a UIControl object.
  wrapper->Each(&out, VmDouble(0.9));
  ASSERT_EQ(out.type, VT_OBJECT);
  EXPECT_STREQ(out.o->GetTypeName(), "UIControl");
}

// A document whose root is a Box has no form to return, so LoadForm yields an object-typed null.
TEST_F(UIControlObject, AFormThatIsNoFormLoadsAsNull) {
  CUIDoc doc;
  doc.SetForm(MakeControl("Box", "box"));
  uicontrol* global = host.GetUIControl();
  global->SetDocument(&doc);
  // Starts out as an int so the change of type to VT_OBJECT is visible.
  _vm_data out = VmInt(1);
  global->Call(&out, "LoadForm", 0, nullptr);
  EXPECT_EQ(out.type, VT_OBJECT);
  EXPECT_EQ(out.o, nullptr);
  // Unbinds the global wrapper before the stack-allocated doc goes out of scope.
  global->SetDocument(nullptr);
}

class StudioLog : public GenerationFixture {};

// Error with two arguments writes one "<error>" line per argument. Both calls echo 1, even Infor
// with no arguments. The lowercase method name is not recognised and raises an exception.
TEST_F(StudioLog, EachArgumentIsOneLine) {
  std::vector<std::string> errors;
  const std::string page = RunTemplate(
      " echo(log.Error(\"a\", 5), log.Infor()); try log.error(\"x\"); catch (var e) echo(\"|\", e); end",
      Demo("forms/header.ui"), &errors);
  EXPECT_EQ(page, "11|Exception! code:[1] desc:[Log.error() not implement!]");
  const std::vector<std::string> expected = {"<error> a", "<error> 5"};
  EXPECT_EQ(LogLines(), expected);
  // LogLines drains the log, so a second call right after returns nothing.
  EXPECT_TRUE(LogLines().empty());
}

TEST(StudioLogThreads, EachCallsLinesStayTogether) {
  sobject<Script_Log> log(new Script_Log);
  constexpr int kThreads = 8;
  constexpr int kCalls = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&log, t] {
      for (int n = 0; n < kCalls; ++n) {
        // Gives each call three consecutive numbers starting at a multiple of 3. For example,
        // thread 1, call 2 uses (200 + 2) * 3 = 606, 607 and 608.
        const int32_t base = (t * kCalls + n) * 3;
        _vm_data args[] = {VmInt(base), VmInt(base + 1), VmInt(base + 2)};
        _vm_data out = VmNull();
        log->Call(&out, "Warning", 3, args);
      }
    });
  }
  std::vector<sstring> drained;
  // Drains while the writers are still running, so the check also covers draining that overlaps
  // with writing.
  for (int i = 0; i < 20; ++i) {
    for (const sstring& line : log->Drain()) drained.push_back(line);
  }
  for (std::thread& thread : threads) thread.join();
  for (const sstring& line : log->Drain()) drained.push_back(line);
  // 8 threads × 200 calls × 3 arguments = 4800 lines.
  ASSERT_EQ(drained.size(), size_t{kThreads * kCalls * 3});
  for (size_t i = 0; i < drained.size(); i += 3) {
    // Skips the 10-character "<warning> " prefix to read the group's first number. The next two
    // lines must then be that number plus 1 and plus 2.
    const int32_t base = sstring(drained[i].c_str() + 10).ToInt();
    EXPECT_EQ(base % 3, 0) << drained[i].c_str();
    EXPECT_STREQ(drained[i + 1].c_str(), sstring::FromFormat("<warning> %d", base + 1).c_str());
    EXPECT_STREQ(drained[i + 2].c_str(), sstring::FromFormat("<warning> %d", base + 2).c_str());
  }
}

}  // namespace
