// A document over the sample definitions and a host that records what the
// design controller asks of its window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fixtures.h"
#include "studio/design/control_drop.h"
#include "studio/design/design_host.h"

// A control that holds no children.
inline xobject<VControlBase> AddLeaf(const xobject<VControlBase>& parent, const char* type, const char* drawstyle,
                                     VRect position, const char* name = nullptr) {
  xobject<VControlBase> control = CreateControl(type, drawstyle, false, true);
  control->SetPosition(position.left, position.top, position.width, position.height);
  if (name) control->SetName(name);
  parent->AddChild(control);
  return control;
}

// Records every DesignHost call in public fields so a test can check them afterwards. The
// clipboard is kept as a std::string, so a WriteClipboard followed by a ReadClipboard returns the
// same text.
class RecordingHost : public DesignHost {
 public:
  bool Confirm(const sstring& question) override {
    questions.push_back(question.c_str());
    return answer;
  }
  void ShowMessage(const sstring& text) override { messages.push_back(text.c_str()); }
  void Invalidate() override { ++invalidated; }
  void ShowProperties(const xobject<VControlBase>& control) override { shown = control; }
  void SetCursor(DesignCursor value) override { cursor = value; }
  void MarkModified() override { ++modified; }
  void OpenCode(const xobject<VControlBase>& control, const sstring& path) override {
    codeControl = control;
    codePath = path.c_str();
  }
  sstring ReadClipboard() override { return clipboard.c_str(); }
  void WriteClipboard(const sstring& text) override { clipboard = text.c_str(); }
  void Generate() override { ++generated; }

  // Returned by every Confirm. It defaults to true, so a question is accepted unless a test sets
  // this to false first.
  bool answer = true;
  std::vector<std::string> questions;
  std::vector<std::string> messages;
  // These fields count calls, not distinct changes. Two invalidations in a row count as 2.
  int invalidated = 0;
  int modified = 0;
  int generated = 0;
  xobject<VControlBase> shown;
  DesignCursor cursor = DesignCursor::kArrow;
  xobject<VControlBase> codeControl;
  std::string codePath;
  std::string clipboard;
};

class DesignDocTest : public ::testing::Test {
 protected:
  // doc is built from definitions. The member order at the bottom of the class (definitions before
  // doc) makes sure definitions is set before CUIDoc receives it.
  DesignDocTest() : definitions(SampleDefinitions()), doc(new CUIDoc(definitions)) {}

  // Drops the sample definition of the type at the document point.
  DropOutcome Drop(const char* type, int32_t x, int32_t y) {
    xobject<SConfig::SBody> definition = definitions->FindDefinition(type);
    // EXPECT_TRUE, not ASSERT, so a missing type is reported with its name in the failure message.
    EXPECT_TRUE(definition) << type;
    return DropControl(*doc, *definition, x, y);
  }

  // A form at (0, 0), 800 x 600.
  xobject<VControlBase> MakeForm() {
    xobject<VControlBase> form = MakeControl("Form", "form", {0, 0, 800, 600}, "Form1");
    // Installs the form as the document's root, so later drops have a control to land in.
    doc->SetForm(form);
    return form;
  }

  // The number of undo steps. Tests compare it before and after an action to see whether that
  // action recorded a step.
  int32_t UndoSteps() const { return doc->GetUndoMgr()->GetUndoCount(); }

  xobject<ControlDefinitions> definitions;
  xobject<CUIDoc> doc;
};
