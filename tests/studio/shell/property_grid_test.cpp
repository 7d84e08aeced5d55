/*
 * Tests the property grid against a table cell that carries one property of each kind and is added
 * straight to the sample form's tree. SetUp shows that cell through the prop manager, so every
 * test starts with the grid filled and the document unmodified. The tests check three things:
 * which grid items the property kinds produce, that grid edits are written back to the control and
 * mark the document, and that a script held in the code pane is written back to the control before
 * another control is shown, before a save, and when the document is closed. The last test checks
 * that geometry changed outside the grid is reflected in it.
 */
#include <wx/propgrid/propgrid.h>

#include "shell_fixture.h"
#include "studio/model/ui_doc.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/design_window.h"
#include "studio/shell/command_table.h"
#include "studio/shell/property_grid.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/wx_text.h"
#include "tests/support/test_files.h"

namespace {

// Attaches the new property under parent when one is given, which gives a nested path such as
// Position/Left; otherwise it goes at the control's top level. It returns the property so the
// caller can set its value in the same expression.
VControlProp* AddProp(VControlProp* parent, VControl* control, const char* name, const char* display) {
  auto* prop = new VControlProp(name);
  prop->SetDisplayName(display);
  if (parent) {
    parent->AppendChild(prop);
  } else {
    control->AppendProp(prop);
  }
  return prop;
}

// A table cell with one property of every kind, added to the open document's form.
xobject<VControlBase> AddCell(const xobject<VControlBase>& form) {
  xobject<VControlBase> cell(new VControlBase("Cell", "cell", true, false));
  AddProp(nullptr, cell.get(), "Name", "名称")->SetString("cell1");
  // The spans get a value only so the test can show that a set span is still hidden in the grid.
  for (const char* span : {"RowSpan", "ColSpan", "Spaned"}) AddProp(nullptr, cell.get(), span, span)->SetInt(2);
  // Hint gets an empty display name, so the grid falls back to labelling it with its path.
  AddProp(nullptr, cell.get(), "Hint", "")->SetString("tip");
  AddProp(nullptr, cell.get(), "Visible", "可见")->Value().SetBool(true);
  VControlProp* align = AddProp(nullptr, cell.get(), "Align", "对齐");
  // Choices map a stored key to its shown text; SetCombo stores the key "center", and the grid is
  // expected to show "居中".
  align->GetChoices()[sstring("center")] = sstring("居中");
  align->GetChoices()[sstring("left")] = sstring("左");
  align->SetCombo("center");
  AddProp(nullptr, cell.get(), "Script", "脚本")->SetText("@{ var a = 1; }");
  AddProp(nullptr, cell.get(), "Color", "颜色")->Value().SetColor(0xFF);
  VControlProp* position = AddProp(nullptr, cell.get(), "Position", "位置");
  AddProp(position, cell.get(), "Left", "")->SetInt(5);
  AddProp(position, cell.get(), "Top", "上")->SetInt(6);
  AddProp(position, cell.get(), "Width", "宽")->SetInt(100);
  AddProp(position, cell.get(), "Height", "高")->SetInt(20);
  form->AddChild(cell);
  return cell;
}

class PropertyGridTest : public ShellTest {
 protected:
  // The cell is added to the form directly, not through a document edit, so IsModified is still
  // false when a test begins.
  void SetUp() override {
    ShellTest::SetUp();
    path = CopySample("login.ui");
    ASSERT_TRUE(Start({path}));
    doc = wxDynamicCast(Documents()[0], CVyStudioDoc);
    ASSERT_TRUE(doc && doc->GetUIDoc()->GetForm());
    cell = AddCell(doc->GetUIDoc()->GetForm());
    grid = Frame().GetPropertyGrid();
    props = Frame().GetPropManager();
    // ShowControl must follow AddCell, because the grid only lists the properties the control has
    // when it is shown.
    props->ShowControl(cell);
  }
  // Nested properties are looked up by their slash path, for example "Position/Top"; the result is
  // null when the grid has no such item.
  wxPGProperty* Item(const char* name) { return grid->GetPropertyByName(ToWx(name)); }

  std::string path;
  CVyStudioDoc* doc = nullptr;
  xobject<VControlBase> cell;
  wxPropertyGrid* grid = nullptr;
  CUIPropMgr* props = nullptr;
};

}  // namespace

TEST_F(PropertyGridTest, ItemsFollowThePropertyKinds) {
  wxPGProperty* type = Item(CUIPropMgr::kTypeItem);
  ASSERT_TRUE(type);
  EXPECT_EQ(type->GetLabel(), ToWx("类型"));
  EXPECT_EQ(type->GetValueAsString(), "Cell");
  EXPECT_EQ(type->GetHelpString(), ToWx("控件类型"));
  EXPECT_TRUE(type->HasFlag(wxPG_PROP_READONLY));
  wxPGProperty* order = Item(CUIPropMgr::kOrderItem);
  ASSERT_TRUE(order);
  // The cell was appended last, so its creation order equals the form's child count: a form with 7
  // children before the cell would show 8.
  EXPECT_EQ(order->GetValue().GetLong(), doc->GetUIDoc()->GetForm()->GetChildCount());
  EXPECT_EQ(order->GetHelpString(), ToWx("控件的创建顺序"));
  EXPECT_TRUE(order->HasFlag(wxPG_PROP_READONLY));

  // Spans and colours are not shown; an empty display name shows the path.
  for (const char* hidden : {"RowSpan", "ColSpan", "Spaned", "Color"}) EXPECT_FALSE(Item(hidden)) << hidden;
  ASSERT_TRUE(Item("Hint"));
  EXPECT_EQ(Item("Hint")->GetLabel(), "Hint");
  ASSERT_TRUE(Item("Position/Left"));
  EXPECT_EQ(Item("Position/Left")->GetLabel(), "Position/Left");
  EXPECT_EQ(Item("Position/Top")->GetLabel(), ToWx("上"));
  EXPECT_TRUE(Item("Position")->IsCategory());
  EXPECT_TRUE(Item("Position")->IsExpanded());

  EXPECT_EQ(Item("Name")->GetValueAsString(), "cell1");
  EXPECT_TRUE(Item("Visible")->GetValue().GetBool());
  EXPECT_EQ(Item("Position/Left")->GetValue().GetLong(), 5);
  EXPECT_EQ(Item("Align")->GetValueAsString(), ToWx("居中"));
  // A script's text is not shown in its cell; it is edited in the code pane instead.
  EXPECT_EQ(Item("Script")->GetValueAsString(), "");

  // A form has no parent: no creation order.
  props->ShowControl(doc->GetUIDoc()->GetForm());
  EXPECT_TRUE(Item(CUIPropMgr::kTypeItem));
  EXPECT_FALSE(Item(CUIPropMgr::kOrderItem));
  // Showing no control empties the grid completely.
  props->ShowControl(nullptr);
  EXPECT_EQ(grid->GetRoot()->GetChildCount(), 0u);
}

TEST_F(PropertyGridTest, ChangesAreWrittenBackAndMarkTheDocument) {
  EXPECT_FALSE(doc->IsModified());
  // The combo stores the chosen option's key, not its text.
  wxPGProperty* align = Item("Align");
  // The option is found by its shown text. The value handed to the grid is that choice's value,
  // and the control must end up with the key "left".
  const int left = align->GetChoices().Index(ToWx("左"));
  ASSERT_GE(left, 0);
  ASSERT_TRUE(grid->ChangePropertyValue(align, align->GetChoices().GetValue(left)));
  EXPECT_STREQ(cell->GetPropString("Align").c_str(), "left");
  EXPECT_EQ(cell->GetProp("Align")->Value().GetKind(), VPropValue::kCombo);
  EXPECT_TRUE(doc->IsModified());

  EXPECT_EQ(cell->GetPosition().left, 5);
  // Position/Left drives the control's geometry: after the edit, left reads 42 while top keeps its
  // 6.
  ASSERT_TRUE(grid->ChangePropertyValue(Item("Position/Left"), 42));
  EXPECT_EQ(cell->GetPropInt("Position/Left"), 42);
  EXPECT_EQ(cell->GetProp("Position/Left")->Value().GetKind(), VPropValue::kInt);
  EXPECT_EQ(cell->GetPosition().left, 42);
  EXPECT_EQ(cell->GetPosition().top, 6);
  ASSERT_TRUE(grid->ChangePropertyValue(Item("Visible"), false));
  EXPECT_EQ(cell->GetProp("Visible")->Value().GetKind(), VPropValue::kBool);
  EXPECT_EQ(cell->GetPropInt("Visible"), 0);
  ASSERT_TRUE(grid->ChangePropertyValue(Item("Name"), ToWx("单元")));
  EXPECT_STREQ(cell->GetPropString("Name").c_str(), "单元");
}

TEST_F(PropertyGridTest, ScriptEditedInTheCodePaneReachesItsControlBeforeTheNextIsShown) {
  CCodeBar* code = Frame().GetCodeBar();
  ASSERT_TRUE(props->EditText(Item("Script")));
  EXPECT_TRUE(code->GetEditor()->IsEnabled());
  EXPECT_STREQ(code->GetText().c_str(), "@{ var a = 1; }");
  // Setting the pane's text alone writes nothing back, so the document stays unmodified.
  code->SetText("@{ var 中 = 2; }");
  EXPECT_FALSE(doc->IsModified());

  // Showing another control first flushes the pane into the script property. It then empties and
  // disables the pane and drops the pane's link to the cell.
  props->ShowControl(doc->GetUIDoc()->GetForm());
  EXPECT_STREQ(cell->GetPropString("Script").c_str(), "@{ var 中 = 2; }");
  EXPECT_EQ(cell->GetProp("Script")->Value().GetKind(), VPropValue::kText);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(code->GetEditor()->IsEnabled());
  EXPECT_STREQ(code->GetText().c_str(), "");
  EXPECT_FALSE(code->control);
}

TEST_F(PropertyGridTest, CodePaneTextIsWrittenBeforeSaving) {
  ASSERT_TRUE(props->EditText(Item("Script")));
  Frame().GetCodeBar()->SetText("@{ var saved = 3; }");
  // Save-all takes the pane's unwritten text before writing, so the file on disk contains "saved =
  // 3" and the document comes out clean.
  ASSERT_TRUE(Frame().RunCommand(cmd::kSaveAll));
  EXPECT_TRUE(errors.empty());
  EXPECT_NE(ReadWholeFile(path).find("saved = 3"), std::string::npos);
  EXPECT_FALSE(doc->IsModified());
  // The pane stays open on the same property.
  EXPECT_TRUE(Frame().GetCodeBar()->GetEditor()->IsEnabled());
}

TEST_F(PropertyGridTest, ClosingAsksAboutAnEditOnlyTheCodePaneHolds) {
  ASSERT_TRUE(props->EditText(Item("Script")));
  Frame().GetCodeBar()->SetText("@{ var unsaved = 4; }");
  // The first close is answered with Cancel, which keeps the document open after exactly one
  // question. The second close is answered No, which closes it without saving.
  saveAnswer = wxCANCEL;
  EXPECT_FALSE(StudioApp().GetDocManager()->CloseDocument(doc, false));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(Documents().size(), 1u);
  saveAnswer = wxNO;
  EXPECT_TRUE(StudioApp().GetDocManager()->CloseDocument(doc, false));
  EXPECT_TRUE(Documents().empty());
  // The closed document's control is no longer shown.
  EXPECT_EQ(grid->GetRoot()->GetChildCount(), 0u);
  EXPECT_FALSE(Frame().GetCodeBar()->control);
}

TEST_F(PropertyGridTest, ScreenshotShowsTheOpenScriptAndTheGrid) {
  ASSERT_TRUE(props->EditText(Item("Script")));
  wxStyledTextCtrl* editor = Frame().GetCodeBar()->GetEditor();
  // The editor has to be on screen and taller than 20 pixels before the screenshot is taken.
  ASSERT_TRUE(PumpUntil([editor] { return editor->IsShownOnScreen() && editor->GetSize().y > 20; }));
  // The keyword "var" is drawn in the keyword blue.
  auto keywordShown = [](const wxImage& image) { return CountColour(image, 0, 0, 255, 60) > 5; };
  const wxImage code = Screenshot(editor, "code_pane", keywordShown);
  ASSERT_TRUE(code.IsOk());
  EXPECT_TRUE(keywordShown(code));

  Screenshot(&Frame(), "main_frame_with_grid", keywordShown);
  // The grid shows the control's items: dark text on its background.
  const wxColour back = grid->GetCellBackgroundColour();
  auto itemsShown = [back](const wxImage& image) {
    return CountColour(image, 0, 0, 0, 80) > 20 &&
           CountColour(image, back.Red(), back.Green(), back.Blue()) > image.GetWidth();
  };
  EXPECT_TRUE(itemsShown(Screenshot(grid, "property_grid", itemsShown)));
}

TEST_F(PropertyGridTest, GeometryTheViewChangesReachesTheGridWithoutClosingTheCodePane) {
  ASSERT_TRUE(props->EditText(Item("Script")));
  cell->SetPosition(40, 50, 120, 30);  // as a drag or an alignment command leaves it
  ASSERT_EQ(cell->GetPropInt("Position/Left"), 40);
  auto* view = dynamic_cast<CVyStudioView*>(doc->GetFirstView());
  ASSERT_TRUE(view && view->GetDesignWindow());
  view->GetDesignWindow()->Invalidate();
  EXPECT_EQ(Item("Position/Left")->GetValue().GetLong(), 40);
  EXPECT_EQ(Item("Position/Top")->GetValue().GetLong(), 50);
  EXPECT_EQ(Item("Position/Width")->GetValue().GetLong(), 120);
  // The refresh updates the grid's values while the code pane stays bound to the same cell.
  EXPECT_EQ(Frame().GetCodeBar()->control.get(), cell.get());
}
