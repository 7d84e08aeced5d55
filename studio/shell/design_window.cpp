/*
 * Implements the design view's window. It paints the visible part of the surface through
 * RenderDesignSurface and turns presses, moves, releases, lost capture, keys and menu picks into
 * calls on a DesignController. As that controller's DesignHost, it reaches the main frame's
 * property manager, code pane and output pane, and the studio clipboard. The controller is built
 * lazily in GetController and rebuilt whenever the document holds a different model object.
 * pressed_ and mouse capture tie each drag to a single press in this window. ForgetDocument must
 * run before the document goes; after that, every handler returns early on the null document_.
 */
#include "studio/shell/design_window.h"

#include <wx/dcclient.h>
#include <wx/notebook.h>
#include <wx/stc/stc.h>

#include "studio/model/page_generation.h"
#include "studio/model/script_host.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/command_table.h"
#include "studio/shell/design_drop_target.h"
#include "studio/shell/design_surface.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/property_grid.h"
#include "studio/shell/studio_clipboard.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/studio_prompts.h"
#include "studio/shell/wx_text.h"

namespace {

// Scroll units are 10 pixels, so the 3000-pixel surface spans 300 units each way.
constexpr int kScrollStep = 10;

// Maps the controller's cursor kinds onto wx stock cursors; any kind without its own case shows
// the arrow.
wxStockCursor StockCursor(DesignCursor cursor) {
  switch (cursor) {
    case DesignCursor::kSizeNWSE: return wxCURSOR_SIZENWSE;
    case DesignCursor::kSizeNS: return wxCURSOR_SIZENS;
    case DesignCursor::kSizeNESW: return wxCURSOR_SIZENESW;
    case DesignCursor::kSizeWE: return wxCURSOR_SIZEWE;
    default: return wxCURSOR_ARROW;
  }
}

// A context-menu entry: the command id, turned into a window id when appended, and its text,
// converted with ToWx.
struct MenuEntry {
  int id;
  const char* text;
};

// The menu's own texts: the frame's menus name some of these commands differently.
const MenuEntry kEditEntries[] = {{cmd::kCopy, "复制"}, {cmd::kPaste, "粘贴"}, {cmd::kCut, "剪切"}, {cmd::kDelete, "删除"}};
const MenuEntry kOrderEntries[] = {
    {cmd::kOrderForward, "前移"}, {cmd::kOrderBack, "后移"}, {cmd::kOrderFirst, "移至最前"}, {cmd::kOrderLast, "移至最后"}};
// These entries use raw command numbers, the same ones kContextCommands binds, so the two lists
// must change together or a menu item gets no handler.
const MenuEntry kTableEntries[] = {{32927, "在上面插入行"}, {32928, "在下面插入行"}, {32929, "在左边插入列"},
                                   {32930, "在右边插入列"}, {32931, "删除行"},       {32932, "删除列"},
                                   {32933, "合并单元格"},   {32934, "取消合并单元格"}};

// The array size is deduced from the argument, so each list above can grow without a separate
// count; entries are appended in array order.
template <size_t N>
void AppendEntries(wxMenu* menu, const MenuEntry (&entries)[N]) {
  for (const MenuEntry& entry : entries) menu->Append(WindowIdOf(entry.id), ToWx(entry.text));
}

// The commands of the context menu, which the window runs itself.
const int kContextCommands[] = {cmd::kCopy,       cmd::kPaste,      cmd::kCut,        cmd::kDelete,
                                cmd::kLockControls, cmd::kOrderForward, cmd::kOrderBack, cmd::kOrderFirst,
                                cmd::kOrderLast, 32927, 32928, 32929, 32930, 32931, 32932, 32933, 32934};

}  // namespace

// document_ is only a pointer held beside the view; ForgetDocument clears it when the document
// goes, and every handler checks it first.
CDesignWindow::CDesignWindow(wxWindow* parent, CVyStudioDoc* document)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      document_(document) {
  // wxBG_STYLE_PAINT tells wx that OnPaint draws every pixel, so no separate background erase
  // happens before it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // The virtual size is the fixed 3000 x 3000 surface whatever the form's size; the view's printed
  // picture is clamped to the same bound.
  SetVirtualSize(kSurfaceSize, kSurfaceSize);
  SetScrollRate(kScrollStep, kScrollStep);
  // The whole surface is painted again on every scroll instead of moving pixels.
  EnableScrolling(false, false);
  // wx takes ownership of the drop target and deletes it with the window.
  SetDropTarget(new CDesignDropTarget(this));

  Bind(wxEVT_PAINT, &CDesignWindow::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CDesignWindow::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CDesignWindow::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CDesignWindow::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CDesignWindow::OnDoubleClick, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CDesignWindow::OnCaptureLost, this);
  Bind(wxEVT_CONTEXT_MENU, &CDesignWindow::OnContextMenu, this);
  Bind(wxEVT_CHAR_HOOK, &CDesignWindow::OnCharHook, this);
  Bind(wxEVT_KEY_UP, &CDesignWindow::OnKeyUp, this);
  // Menu and update events are bound per id from kContextCommands, so picks in the popup from
  // CreateContextMenu reach OnMenu and its items are enabled by OnUpdateMenu.
  for (int id : kContextCommands) {
    Bind(wxEVT_MENU, &CDesignWindow::OnMenu, this, WindowIdOf(id));
    Bind(wxEVT_UPDATE_UI, &CDesignWindow::OnUpdateMenu, this, WindowIdOf(id));
  }
}

// A window destroyed while still holding the mouse capture makes wx complain, so the capture is
// let go first.
CDesignWindow::~CDesignWindow() {
  if (HasCapture()) ReleaseMouse();
}

// The controller is rebuilt when the framework document now holds a different CUIDoc (compared by
// pointer), so commands never reach a controller built on a replaced model. document_ is
// dereferenced without a check, so callers must hold a document.
DesignController& CDesignWindow::GetController() {
  const xobject<CUIDoc> current = document_->GetUIDoc();
  if (!controller_ || current.get() != doc_.get()) {
    doc_ = current;
    controller_ = std::make_unique<DesignController>(*doc_, static_cast<DesignHost&>(*this));
  }
  return *controller_;
}

// pressed_ is cleared first, so a later release or lost capture finds no press and skips OnLeftUp,
// and later motion moves without dragging. The controller is only reached while a document is
// held.
void CDesignWindow::EndGesture() {
  pressed_ = false;
  if (HasCapture()) ReleaseMouse();
  if (document_) GetController().CancelGesture();
}

// The gesture is cancelled while the controller still exists, then the controller is dropped
// before doc_, which it was built on. A second call returns at once.
void CDesignWindow::ForgetDocument() {
  if (!document_) return;
  EndGesture();
  controller_.reset();
  doc_ = nullptr;
  document_ = nullptr;
}

// The caller owns the returned menu; OnContextMenu wraps it in a unique_ptr. Enabled states and
// the lock check mark come from OnUpdateMenu, not from here.
wxMenu* CDesignWindow::CreateContextMenu() {
  auto* menu = new wxMenu;
  AppendEntries(menu, kEditEntries);
  menu->AppendSeparator();
  menu->AppendCheckItem(WindowIdOf(cmd::kLockControls), ToWx("锁定控件"));
  auto* order = new wxMenu;
  AppendEntries(order, kOrderEntries);
  menu->AppendSubMenu(order, ToWx("创建顺序"));
  auto* table = new wxMenu;
  AppendEntries(table, kTableEntries);
  menu->AppendSubMenu(table, ToWx("表格"));
  return menu;
}

// ---- host ----

bool CDesignWindow::Confirm(const sstring& question) { return Prompts().confirm(ToWx(question)); }

void CDesignWindow::ShowMessage(const sstring& text) { ShowStudioError(ToWx(text)); }

// Skipped silently when the frame or its property manager is missing.
void CDesignWindow::ShowProperties(const xobject<VControlBase>& control) {
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (frame && frame->GetPropManager()) frame->GetPropManager()->ShowControl(control);
}

// Refresh(false) leaves the background unerased, in line with the paint style. The grid's values
// are refreshed on every invalidation.
void CDesignWindow::Invalidate() {
  Refresh(false);
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (frame && frame->GetPropManager()) frame->GetPropManager()->RefreshValues();
}

void CDesignWindow::SetCursor(DesignCursor cursor) { wxWindow::SetCursor(wxCursor(StockCursor(cursor))); }

// Without a document there is nothing to mark.
void CDesignWindow::MarkModified() {
  if (document_) document_->Modify(true);
}

// Does nothing when there is no frame or code bar.
void CDesignWindow::OpenCode(const xobject<VControlBase>& control, const sstring& path) {
  CMainFrame* frame = StudioApp().GetMainFrame();
  CCodeBar* code = frame ? frame->GetCodeBar() : nullptr;
  if (!code) return;
  // The text being edited goes back to its property first.
  if (frame->GetPropManager()) frame->GetPropManager()->FlushCodePane(true);
  // The code bar keeps the control and property path it now edits, so a later flush writes its
  // text back to that property.
  code->control = control;
  code->path = path;
  code->GetEditor()->Enable(true);
  code->SetText(control->GetPropString(path));
  // The undo history is cleared after loading, so Undo cannot step back into the previous
  // property's text.
  code->GetEditor()->EmptyUndoBuffer();
  // If the code bar sits in a notebook, its page is brought forward; the "Output" pane holding it
  // is then shown, which AUI applies only on Update.
  if (auto* tabs = wxDynamicCast(code->GetParent(), wxNotebook)) {
    const int page = tabs->FindPage(code);
    if (page != wxNOT_FOUND) tabs->SetSelection(page);
  }
  frame->GetAuiManager().GetPane("Output").Show();
  frame->GetAuiManager().Update();
  code->GetEditor()->SetFocus();
}

// When GetText reports anything in lost, the whole paste is refused: a warning goes to the output
// pane and an empty string is returned.
sstring CDesignWindow::ReadClipboard() {
  sstring text;
  wxString lost;
  XClipboard().GetText(text, &lost);
  if (lost.empty()) return text;
  // Controls whose texts would come in changed are not pasted.
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (frame && frame->GetOutputBar()) {
    frame->GetOutputBar()->Warn(OutsideCodePageMessage(ToWx("剪贴板上的文字"), lost) + ToWx("，未粘贴"), true);
  }
  return sstring();
}

void CDesignWindow::WriteClipboard(const sstring& text) { XClipboard().SetText(text); }

// Generation is skipped when the frame, the output bar or the document is missing; otherwise
// code-pane edits are flushed first so that generation sees them.
void CDesignWindow::Generate() {
  CMainFrame* frame = StudioApp().GetMainFrame();
  if (!frame || !frame->GetOutputBar() || !document_) return;
  frame->FlushCodePane();
  GenerateDocumentCommand(ScriptHost::Program(), GetUIDoc(), *frame->GetOutputBar());
}

// ---- events ----

MouseInput CDesignWindow::Input(const wxMouseEvent& event) const {
  // Turns the client position into unscrolled document coordinates; e.g. a click at client (5, 5)
  // with the view scrolled 20 units right (200 pixels) gives x = 205, y = 5.
  const wxPoint point = ToDocument(event.GetPosition());
  MouseInput input;
  input.x = point.x;
  input.y = point.y;
  input.leftDown = event.LeftIsDown();
  input.shift = event.ShiftDown();
  input.ctrl = event.ControlDown();
  return input;
}

void CDesignWindow::OnPaint(wxPaintEvent&) {
  // The paint DC is made even without a document, because wx expects one in every paint handler.
  wxPaintDC dc(this);
  if (!document_) return;
  const wxSize client = GetClientSize();
  // The document point at the client's top-left corner, i.e. the scroll offset in pixels.
  const wxPoint scroll = ToDocument(wxPoint(0, 0));
  // One pixel more each way, starting one above and left of the scroll position.
  const wxImage picture = RenderDesignSurface(GetUIDoc(), scroll.x - 1, scroll.y - 1, client.x + 1, client.y + 1);
  // Example: scrolled to (200, 100) with a 400 x 300 client, the picture covers document x
  // 199..599 and y 99..399 and is drawn at (-1, -1). Document point (200, 100) lands on client (0,
  // 0), with the extra column and row just off the left and top edges.
  if (picture.IsOk()) dc.DrawBitmap(wxBitmap(picture), -1, -1);
}

void CDesignWindow::OnLeftDown(wxMouseEvent& event) {
  event.Skip();
  if (!document_) return;
  // Taking the focus lets the char hook see Delete and Ctrl+C/X/V, and lets the view's copy, cut
  // and paste handlers accept those commands.
  SetFocus();
  lastPoint_ = event.GetPosition();
  pressed_ = true;
  // Held while the button is down, so a release outside the window still ends the drag.
  if (!HasCapture() && IsShownOnScreen()) CaptureMouse();
  // leftDown is set true explicitly rather than read from the event's button state.
  MouseInput input = Input(event);
  input.leftDown = true;
  GetController().OnLeftDown(input);
}

void CDesignWindow::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!document_) return;
  lastPoint_ = event.GetPosition();
  MouseInput input = Input(event);
  // A button pressed elsewhere, or held on after a gesture was ended, drags nothing here.
  input.leftDown = input.leftDown && pressed_;
  GetController().OnMouseMove(input);
}

void CDesignWindow::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  // The capture is released before any other check, even without a document, so the mouse is never
  // left captured.
  if (HasCapture()) ReleaseMouse();
  // pressed_ is read and then cleared, so each press yields at most one OnLeftUp, whether the
  // release or the lost capture comes first.
  const bool pressed = pressed_;
  pressed_ = false;
  if (!document_ || !pressed) return;
  MouseInput input = Input(event);
  input.leftDown = false;
  GetController().OnLeftUp(input);
}

void CDesignWindow::OnCaptureLost(wxMouseCaptureLostEvent&) {
  // Another window took the mouse: the drag ends where it was last seen.
  const bool pressed = pressed_;
  pressed_ = false;
  if (!document_ || !pressed) return;
  // The event carries no position, so the release is reported at lastPoint_, the last press or
  // move, with the button up and no modifiers.
  const wxPoint point = ToDocument(lastPoint_);
  MouseInput input;
  input.x = point.x;
  input.y = point.y;
  GetController().OnLeftUp(input);
}

void CDesignWindow::OnDoubleClick(wxMouseEvent& event) {
  if (document_) GetController().OnDoubleClick();
  event.Skip();
}

void CDesignWindow::OnContextMenu(wxContextMenuEvent& event) {
  if (!document_) return;
  wxPoint screen = event.GetPosition();
  wxPoint at = wxDefaultPosition;
  // wxDefaultPosition means the menu was asked for from the keyboard; then no point goes to the
  // controller and the menu opens at wx's default place.
  if (screen != wxDefaultPosition) {
    at = ScreenToClient(screen);
    const wxPoint point = ToDocument(at);
    GetController().OnContextMenu(point.x, point.y);
  }
  std::unique_ptr<wxMenu> menu(CreateContextMenu());
  // The popup is modal; its picks reach OnMenu before PopupMenu returns, after which the
  // unique_ptr deletes the menu.
  PopupMenu(menu.get(), at);
}

void CDesignWindow::OnCharHook(wxKeyEvent& event) {
  if (!document_) {
    event.Skip();
    return;
  }
  const int modifiers = event.GetModifiers();
  const int key = event.GetKeyCode();
  // The release asks (OnKeyUp); the press and its repeats are taken here.
  if (modifiers == wxMOD_NONE && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE)) return;
  // Exactly Ctrl is required, so Ctrl+Shift+C falls through to Skip. The three shortcuts are taken
  // here without Skip, so no later handler sees them.
  if (modifiers == wxMOD_CONTROL) {
    switch (key) {
      case 'C': GetController().RunCommand(cmd::kCopy); return;
      case 'X': GetController().RunCommand(cmd::kCut); return;
      case 'V': GetController().RunCommand(cmd::kPaste); return;
      default: break;
    }
  }
  event.Skip();
}

void CDesignWindow::OnKeyUp(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Only a bare Delete release reaches the controller, once per press however long the key
  // repeated.
  if (document_ && event.GetModifiers() == wxMOD_NONE && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE)) {
    GetController().OnDeleteKeyUp();
    return;
  }
  event.Skip();
}

void CDesignWindow::OnMenu(wxCommandEvent& event) {
  // Runs the command without checking it again; the popup's items were enabled through
  // OnUpdateMenu before it showed.
  if (document_) GetController().RunCommand(CommandOf(event.GetId()));
}

void CDesignWindow::OnUpdateMenu(wxUpdateUIEvent& event) {
  // Without a document, every item is greyed out rather than passed on.
  if (!document_) {
    event.Enable(false);
    return;
  }
  const int id = CommandOf(event.GetId());
  event.Enable(GetController().IsCommandEnabled(id));
  if (id == cmd::kLockControls) event.Check(GetController().IsCommandChecked(id));
}
