// The design view in the running studio: drops through its drop target, copy and
// paste between documents, keys and the mouse capture, and screenshots of the demo form.
#include <filesystem>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "shell_fixture.h"
#include "studio/canvas/canvas.h"
#include "studio/design/control_drop.h"
#include "studio/design/design_controller.h"
#include "studio/design/toolbox_model.h"
#include "studio/shell/command_table.h"
#include "studio/shell/design_drop_target.h"
#include "studio/shell/design_surface.h"
#include "studio/shell/design_window.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/toolbox_pane.h"
#include "studio/shell/wx_text.h"

namespace {

// This is the surface colour outside the form: the first component is 255, as At fills it,
// followed by red, green and blue.
constexpr BVColor kSurfaceColour{255, 216, 245, 218};

class DesignViewTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    prompts = &Prompts();
    // Every confirmation question is recorded and answered with confirmAnswer, which a test can
    // set to false to refuse.
    prompts->confirm = [this](const wxString& text) {
      questions.push_back(text.utf8_string());
      return confirmAnswer;
    };
  }

  // Opens the demo forms and makes the frame large enough to show a whole one.
  void Open(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(CopySample(name));
    ASSERT_TRUE(Start(paths));
    Frame().SetSize(1400, 1000);
    PumpUntil([&] { return Documents().size() == names.size(); });
    ASSERT_EQ(Documents().size(), names.size());
  }

  // Brings the document's tab to the front, so its window is on screen.
  CDesignWindow* Show(size_t index) {
    CDesignWindow* window = WindowOf(index);
    if (!window) return nullptr;
    // Activating the AUI child frame brings the document's tab to the front. The wait then lasts
    // until the window is on screen and laid out wider than 100 pixels.
    if (auto* frame = wxDynamicCast(window->GetParent(), wxAuiMDIChildFrame)) frame->Activate();
    PumpUntil([window] { return window->IsShownOnScreen() && window->GetClientSize().x > 100; });
    return window;
  }

  CDesignWindow* WindowOf(size_t index) {
    // This returns null when the first view is not a studio view.
    auto* view = wxDynamicCast(Documents()[index]->GetFirstView(), CVyStudioView);
    return view ? view->GetDesignWindow() : nullptr;
  }
  CUIDoc& ModelOf(size_t index) { return *wxDynamicCast(Documents()[index], CVyStudioDoc)->GetUIDoc(); }

  static void Mouse(CDesignWindow* window, wxEventType type, int x, int y, bool left) {
    wxMouseEvent event(type);
    // Tests give document points; they are converted to scrolled client coordinates, so a scrolled
    // window still gets the intended spot.
    event.SetPosition(window->CalcScrolledPosition(wxPoint(x, y)));
    // A motion event with m_leftDown set is treated as the button being held, which is what makes
    // it a drag.
    event.m_leftDown = left;
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
  }
  // Key presses default to the char hook. The Delete test also sends a key-up event, because that
  // is when its question is asked.
  static void Key(CDesignWindow* window, int code, bool ctrl, wxEventType type = wxEVT_CHAR_HOOK) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_isRepeat = false;
    event.SetControlDown(ctrl);
    event.SetEventObject(window);
    window->ProcessWindowEvent(event);
  }

  // The picture the window paints for its current scroll position and size.
  static wxImage Picture(CDesignWindow* window) {
    const wxSize client = window->GetClientSize();
    const wxPoint scroll = window->ToDocument(wxPoint(0, 0));
    // The picture starts one pixel before the scroll origin and is one pixel larger each way, so
    // At adds 1 to each coordinate. With scroll 0, At(image, 650, 5) reads pixel (651, 6).
    return RenderDesignSurface(window->GetUIDoc(), scroll.x - 1, scroll.y - 1, client.x + 1, client.y + 1);
  }
  // The colour of a document point in a picture painted from scroll position 0.
  static BVColor At(const wxImage& image, int x, int y) {
    return {255, image.GetRed(x + 1, y + 1), image.GetGreen(x + 1, y + 1), image.GetBlue(x + 1, y + 1)};
  }
  static void Save(const wxImage& image, const char* name) {
    std::filesystem::create_directories(VY_TEST_ARTEFACTS);
    // The PNG handler is registered only once per process.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(std::string(VY_TEST_ARTEFACTS) + "/" + name), wxBITMAP_TYPE_PNG));
  }

  StudioPrompts* prompts = nullptr;
  std::vector<std::string> questions;
};

// This is a linear scan for the definition whose type attribute matches; it returns -1 when none
// matches.
int DefinitionIndex(const char* type) {
  const xobject<ControlDefinitions>& definitions = StudioDefinitions();
  for (int32_t i = 0; i < definitions->GetCount(); ++i) {
    if (definitions->GetAt(i)->GetAttr("type") == type) return i;
  }
  return -1;
}

}  // namespace

TEST_F(DesignViewTest, ToolboxDragDropsThroughTheViewsDropTarget) {
  Open({"login.ui"});
  CDesignWindow* window = WindowOf(0);
  ASSERT_TRUE(window);
  auto* target = dynamic_cast<CDesignDropTarget*>(window->GetDropTarget());
  ASSERT_TRUE(target);
  CUIDoc& doc = ModelOf(0);
  const int32_t children = doc.GetForm()->GetChildCount();

  // The toolbox item of "Label" carries a token, never an address.
  CToolboxBar* toolbox = Frame().GetToolbox();
  ASSERT_TRUE(toolbox);
  wxTreeCtrl* tree = toolbox->GetTree();
  wxTreeItemId labelItem;
  wxTreeItemIdValue cookie, inner;
  for (wxTreeItemId category = tree->GetFirstChild(tree->GetRootItem(), cookie); category.IsOk();
       category = tree->GetNextChild(tree->GetRootItem(), cookie)) {
    // Category items carry no definition index and produce no drag data.
    EXPECT_EQ(toolbox->DefinitionOf(category), -1);
    EXPECT_FALSE(toolbox->MakeDragData(category));
    for (wxTreeItemId item = tree->GetFirstChild(category, inner); item.IsOk(); item = tree->GetNextChild(category, inner)) {
      if (toolbox->DefinitionOf(item) == DefinitionIndex("Label")) labelItem = item;
      // No toolbox item anywhere maps to Cell.
      EXPECT_NE(toolbox->DefinitionOf(item), DefinitionIndex("Cell"));  // not designable
    }
  }
  ASSERT_TRUE(labelItem.IsOk());
  // Its icon sits beside the definitions; white is its mask.
  const int icon = tree->GetItemImage(labelItem);
  ASSERT_GE(icon, 1);
  const wxBitmap picture = tree->GetImageList()->GetBitmap(icon);
  EXPECT_EQ(picture.GetWidth(), 16);
  EXPECT_TRUE(picture.GetMask() || picture.HasAlpha());
  std::unique_ptr<wxDataObject> data(toolbox->MakeDragData(labelItem));
  ASSERT_TRUE(data);
  // The token is copied out as raw bytes in the toolbox's own drag format, just as a drop target
  // would receive it.
  const wxDataFormat format(kToolboxDragFormat);
  ASSERT_TRUE(data->IsSupported(format));
  std::string bytes(data->GetDataSize(format), '\0');
  ASSERT_TRUE(data->GetDataHere(format, bytes.data()));

  // Dropping at (500, 400) appends a Label as the last child with left 500. It records one undo
  // step and marks the document modified.
  EXPECT_TRUE(target->DropToken(bytes.data(), bytes.size(), wxPoint(500, 400)));
  ASSERT_EQ(doc.GetForm()->GetChildCount(), children + 1);
  xobject<VControlBase> dropped = doc.GetForm()->GetChildAt(children);
  EXPECT_EQ(dropped->GetType(), "Label");
  EXPECT_EQ(dropped->GetPosition().left, 500);
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 1);
  EXPECT_TRUE(Documents()[0]->IsModified());

  // A foreign token and a second form are refused without a step; the form rule says why.
  std::string foreign = bytes;
  // Flipping bits in the first byte makes the token unrecognisable, so it is refused without
  // showing an error.
  foreign[0] = static_cast<char>(foreign[0] ^ 0x11);
  EXPECT_FALSE(target->DropToken(foreign.data(), foreign.size(), wxPoint(500, 450)));
  // A well-formed token for the Form definition is still refused, because of the one-form rule. It
  // produces the only error shown, and neither the children nor the undo count change.
  const std::string form = EncodeDragToken(DefinitionIndex("Form"));
  EXPECT_FALSE(target->DropToken(form.data(), form.size(), wxPoint(500, 450)));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], ToWx(kOnlyOneFormMessage).utf8_string());
  EXPECT_EQ(doc.GetForm()->GetChildCount(), children + 1);
  EXPECT_EQ(doc.GetUndoMgr()->GetUndoCount(), 1);
}

TEST_F(DesignViewTest, CopyAndPasteBetweenDocumentsWithTheKeys) {
  Open({"login.ui", "header.ui"});
  // The target window is taken before Show(0) brings the source tab forward. Its key events are
  // sent directly, so it need not be on screen.
  CDesignWindow* to = WindowOf(1);
  CDesignWindow* from = Show(0);
  ASSERT_TRUE(from && to);
  CUIDoc& source = ModelOf(0);
  CUIDoc& target = ModelOf(1);

  // lblTitle lies at (20, 10) in the login form.
  Mouse(from, wxEVT_LEFT_DOWN, 30, 20, true);
  EXPECT_TRUE(from->HasCapture());  // held while the button is down
  Mouse(from, wxEVT_LEFT_UP, 30, 20, false);
  EXPECT_FALSE(from->HasCapture());
  ASSERT_TRUE(source.GetPrimary());
  EXPECT_EQ(source.GetPrimary()->GetName(), "lblTitle");
  // Ctrl+C copies the selection that the press and release left in the source document.
  Key(from, 'C', true);

  target.ClearSelection();
  const int32_t before = target.GetForm()->GetChildCount();
  Key(to, 'V', true);
  ASSERT_EQ(target.GetForm()->GetChildCount(), before + 1);
  xobject<VControlBase> copy = target.GetForm()->GetChildAt(before);
  EXPECT_EQ(copy->GetName(), "lblTitle");
  // The copy is asserted at (30, 20), the point of the press, rather than lblTitle's own (20, 10).
  EXPECT_EQ(copy->GetPosition().left, 30);
  EXPECT_EQ(copy->GetPosition().top, 20);
  EXPECT_TRUE(target.IsSelected(copy.get()));
  EXPECT_EQ(target.GetUndoMgr()->GetUndoCount(), 1);
  EXPECT_EQ(source.GetForm()->FindChildByName("lblTitle").get() != nullptr, true);

  // Ctrl+X cuts without asking; Delete asks once per press, when it is released.
  Key(to, 'X', true);
  EXPECT_EQ(target.GetForm()->GetChildCount(), before);
  EXPECT_TRUE(questions.empty());
  // The confirmation is set to be refused, so the Delete below must leave lblTitle in place.
  confirmAnswer = false;
  ASSERT_EQ(source.GetSelectionCount(), 1);
  Key(from, WXK_DELETE, false);
  // The question is asked once, on the key release, not on the press.
  Key(from, WXK_DELETE, false, wxEVT_KEY_UP);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], ToWx(kConfirmDeleteKeyQuestion).utf8_string());
  EXPECT_TRUE(source.GetForm()->FindChildByName("lblTitle"));
}

TEST_F(DesignViewTest, ContextMenuHoldsOrderAndTableSubmenus) {
  std::unique_ptr<wxMenu> menu(CDesignWindow::CreateContextMenu());
  std::vector<std::string> labels;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (!item->IsSeparator()) labels.push_back(item->GetItemLabelText().utf8_string());
  }
  // These are the top-level labels, in order, with separators skipped.
  const std::vector<std::string> expected = {"复制", "粘贴", "剪切", "删除", "锁定控件", "创建顺序", "表格"};
  ASSERT_EQ(labels.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(labels[i], ToWx(expected[i].c_str()).utf8_string()) << i;
  // The last item is the table entry, and its submenu holds 8 items.
  wxMenuItem* table = menu->FindItemByPosition(menu->GetMenuItemCount() - 1);
  ASSERT_TRUE(table->GetSubMenu());
  EXPECT_EQ(table->GetSubMenu()->GetMenuItemCount(), 8u);
}

TEST_F(DesignViewTest, ScreenshotsAtRestSelectedAndMidDrag) {
  Open({"login.ui"});
  CDesignWindow* window = Show(0);
  ASSERT_TRUE(window);
  // The window must be at least 660 wide, so that document point 650 falls inside the picture.
  ASSERT_GE(window->GetClientSize().x, 660);
  EXPECT_EQ(window->GetVirtualSize(), wxSize(3000, 3000));

  const wxImage rest = Picture(window);
  Save(rest, "design-view-rest.png");
  EXPECT_EQ(At(rest, 650, 5), kSurfaceColour);  // right of the 640-wide form
  // Before any press, no handle fill is drawn at (17, 7).
  EXPECT_NE(At(rest, 17, 7), (BVColor{255, 128, 128, 255}));

  // The press at (30, 20) selects lblTitle. The point (17, 7) then lies inside the handle drawn
  // around its corner at (20, 10).
  Mouse(window, wxEVT_LEFT_DOWN, 30, 20, true);
  const wxImage selected = Picture(window);
  Save(selected, "design-view-selected.png");
  // Inside the top-left handle of lblTitle, the primary control: the primary fill.
  EXPECT_EQ(At(selected, 17, 7), (BVColor{255, 128, 128, 255}));
  EXPECT_EQ(At(selected, 650, 5), kSurfaceColour);

  Mouse(window, wxEVT_MOTION, 80, 60, true);
  const wxImage dragging = Picture(window);
  Save(dragging, "design-view-dragging.png");
  // The preview lies at (70, 50), 200 x 24: half-transparent blue over the form.
  const BVColor preview = At(dragging, 260, 70);
  EXPECT_GT(preview.b, preview.r + 60) << int(preview.r) << "," << int(preview.g) << "," << int(preview.b);
  EXPECT_EQ(ModelOf(0).GetPrimary()->GetPosition().left, 20);  // nothing moves until the release
  Mouse(window, wxEVT_LEFT_UP, 80, 60, false);
  // The release applies the move: left goes from 20 to 70, as one undo step.
  EXPECT_EQ(ModelOf(0).GetPrimary()->GetPosition().left, 70);
  EXPECT_EQ(ModelOf(0).GetUndoMgr()->GetUndoCount(), 1);
}

TEST_F(DesignViewTest, PrintingDrawsTheForm) {
  Open({"login.ui"});
  wxView* view = Documents()[0]->GetFirstView();
  wxBitmap bitmap(700, 520);
  {
    wxMemoryDC dc(bitmap);
    // A black background makes any pixel the view paints distinguishable from bare bitmap.
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    view->OnDraw(&dc);
  }
  const wxImage image = bitmap.ConvertToImage();
  // (643, 5) lies right of the 640-wide form, so the surface colour is painted there, the same as
  // kSurfaceColour.
  EXPECT_EQ(wxColour(image.GetRed(643, 5), image.GetGreen(643, 5), image.GetBlue(643, 5)), wxColour(216, 245, 218));
  std::unique_ptr<wxPrintout> printout(view->OnCreatePrintout());
  EXPECT_TRUE(printout);
}
