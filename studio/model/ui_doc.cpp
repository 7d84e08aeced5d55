// The document's state, loading and saving, selection, hit testing, naming and styles.
#include "studio/model/ui_doc.h"

#include <unordered_set>

#include "studio/model/control_classes.h"
#include "studio/model/estring.h"
#include "studio/model/file_text.h"
#include "studio/model/ui_format.h"

namespace {

// Side of a selection handle in pixels, and the margin by which a selected control's body grows in
// hit tests.
constexpr int32_t kHandleSize = 5;

// Controls drawn as "style" or "stylegroup" are the form's style definitions: they get no styles
// themselves and FindStyleControl finds them by name.
bool IsStyleControl(const VControlBase& control) {
  const sstring drawstyle = control.GetDrawStyle();
  return drawstyle == "style" || drawstyle == "stylegroup";
}

bool LiesOn(const VRect& handle, int32_t x, int32_t y) {
  // Both ends count: a 5x5 handle answers on 6x6 pixels.
  return handle.left <= x && x <= handle.left + kHandleSize && handle.top <= y && y <= handle.top + kHandleSize;
}

bool Contains(const VRect& r, int32_t x, int32_t y) {
  // Edges count: a rect at left 0 and 10 wide answers for x from 0 to 10.
  return r.left <= x && x <= r.left + r.width && r.top <= y && y <= r.top + r.height;
}

const ControlDefinitions& NoDefinitions() {
  // Made on first use and given a reference that is never released, so the returned reference
  // stays valid.
  static const ControlDefinitions* none = [] {
    auto* made = new ControlDefinitions;
    made->AddRef();
    return made;
  }();
  return *none;
}

}  // namespace

CUIDoc::CUIDoc(const xobject<ControlDefinitions>& definitions) : definitions_(definitions) { Reset(); }

CUIDoc::~CUIDoc() {
  ClearImages();
  selection_.clear();
}

void CUIDoc::Reset() {
  locked_ = buttonDown_ = false;
  SetModified(false);
  primary_.Reset();
  press_ = current_ = VPoint{};
  selection_.clear();
  form_.Reset();
  // A new UndoMgr on each reset, so history from before it is not reachable through undo_.
  undo_ = new UndoMgr(this);
}

void CUIDoc::ClearGuides() {
  // Guides are blanked in place; their number stays.
  for (VLine& guide : guides_) guide = VLine{};
}

// ---- loading and saving ----

xobject<VControlBase> CUIDoc::ReadForm(const sstring& text, const sstring& source) {
  SConfig config;
  ParseTextOrThrow(text, source, config);
  xobject<SConfig::SBody> root = config.GetRoot();
  // A text without a root gives a null form, which LoadFromText and Load leave uninstalled.
  if (!root) return {};
  xobject<VControlBase> form;
  try {
    form = LoadControl(root, definitions_ ? *definitions_ : NoDefinitions());
  } catch (const EString& error) {
    ThrowFileError(source, 0, error.GetMessage().c_str());
  }
  if (form->GetType() != "Form") ThrowFileError(source, FirstTokenLine(text), "第一个节点不是Form");
  // Only the form is read and saved: whatever follows it would be lost on the next save.
  if (config.GetRootCount() > 1) ThrowFileError(source, config.GetRootLine(1), "Form之后还有其他节点");
  return form;
}

void CUIDoc::InstallForm(const xobject<VControlBase>& form) {
  form_ = form;
  // Only the form's direct children and the form itself take styles here; style definitions are
  // skipped.
  for (int32_t i = 0; i < form->GetChildCount(); ++i) {
    xobject<VControlBase> child = form->GetChildAt(i);
    if (!IsStyleControl(*child)) ApplyStyles(child);
  }
  ApplyStyles(form);
  ClearImages();
  std::vector<xobject<VControlBase>> controls;
  CollectControls(controls, form);
  for (const xobject<VControlBase>& control : controls) {
    // Pictures are set for every image control in the whole tree, looked up by its Path.
    if (control->GetDrawStyle() != "image") continue;
    if (auto* image = dynamic_cast<VPictureControl*>(control.get())) {
      image->SetPicture(ResolveImagePath(control->GetPropString("Path")));
    }
  }
}

void CUIDoc::LoadFromText(const sstring& text, const sstring& source) {
  // Unlike Load, this installs over the current state with no Reset and keeps the path.
  xobject<VControlBase> form = ReadForm(text, source);
  if (form) InstallForm(form);
}

void CUIDoc::Load(const sstring& path) {
  // Everything is read before the open document is touched, so a damaged file
  // neither empties it nor lets a later save overwrite the file with nothing.
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) ThrowFileError(path, 0, "无法读取文件");
  xobject<VControlBase> form = ReadForm(DecodeDocumentText(bytes), path);
  Reset();
  if (form) InstallForm(form);
  // The path changes only after the file was read and installed.
  SetPath(path);
}

void CUIDoc::Save(const sstring& path) {
  if (!form_) throw EString("保存文件失败：缺少Form");
  xobject<SConfig::SBody> body = form_->Save();
  if (!body) throw EString("保存文件失败：节点转换失败");
  SaveTextOrThrow(path, body->ToText());
  // A failed write throws before the document is marked unmodified.
  SetModified(false);
}

// ---- selection ----

void CUIDoc::SetSelected(const xobject<VControlBase>& control, bool select) {
  if (!control) return;
  if (!select) {
    // Removing an unselected control changes nothing, the primary included.
    if (selection_.erase(control.get()) == 0) return;
    // The primary passes to whatever the selection yields first, or to nothing.
    primary_ = selection_.empty() ? nullptr : *selection_.begin();
    return;
  }
  // Selecting a selected control only makes it primary.
  if (IsSelected(control.get())) {
    primary_ = control;
    return;
  }
  for (xobject<VControlBase> up = control->GetParent(); up; up = up->GetParent()) {
    if (IsSelected(up.get())) return;
  }
  // A control under a selected ancestor is not added, and adding one drops its selected
  // descendants, so this keeps the selection from holding a control together with its ancestor.
  DeselectDescendants(control);
  selection_.insert(control.get());
  primary_ = control;
}

void CUIDoc::DeselectDescendants(const xobject<VControlBase>& control) {
  for (int32_t i = 0; i < control->GetChildCount(); ++i) {
    xobject<VControlBase> child = control->GetChildAt(i);
    // Through SetSelected, so the primary moves off each dropped control.
    SetSelected(child, false);
    DeselectDescendants(child);
  }
}

void CUIDoc::ClearSelection() {
  primary_.Reset();
  selection_.clear();
}

std::vector<xobject<VControlBase>> CUIDoc::GetSelection() const {
  return std::vector<xobject<VControlBase>>(selection_.begin(), selection_.end());
}

void CUIDoc::RemoveControl(const xobject<VControlBase>& control) {
  if (!control) return;
  DeselectDescendants(control);
  if (primary_.get() == control.get()) primary_.Reset();
  // Removing the form only drops the document's reference to it.
  if (form_.get() == control.get()) {
    form_.Reset();
    return;
  }
  if (xobject<VControlBase> parent = control->GetParent()) parent->RemoveChild(control);
}

// ---- hit testing ----

std::vector<VRect> CUIDoc::GetSelectionHandles(const VRect& r) {
  const int32_t l = r.left, t = r.top, w = r.width, h = r.height, s = kHandleSize;
  // Eight handles outside the rect, clockwise from top-left: 0 top-left, 1 top middle, 2
  // top-right, 3 right middle, 4 bottom-right, 5 bottom middle, 6 bottom-left, 7 left middle.
  // Middle ones start 2 pixels before the centre: left 10 and width 20 put handle 1 at x 18.
  return {
      {l - s, t - s, s, s},             {l + w / 2 - 2, t - s, s, s}, {l + w, t - s, s, s},
      {l + w, t + h / 2 - 2, s, s},     {l + w, t + h, s, s},         {l + w / 2 - 2, t + h, s, s},
      {l - s, t + h, s, s},             {l - s, t + h / 2 - 2, s, s},
  };
}

ControlHit CUIDoc::HitTest(int32_t x, int32_t y) {
  if (!form_) return {};
  // The handle pass covers the whole tree before any body is tried, so a handle wins even over
  // another control's body.
  ControlHit hit = HitTestTree(form_, kHandleMode, x, y);
  if (hit.code != ControlHit::kNothing) return hit;
  return HitTestTree(form_, kBodyMode, x, y);
}

ControlHit CUIDoc::HitTestTree(const xobject<VControlBase>& control, HitMode mode, int32_t x, int32_t y) {
  // Cells with a nonzero Spaned, and everything inside them, are never hit.
  if (control->GetDrawStyle() == "cell" && control->GetPropInt("Spaned") != 0) return {};
  VRect rect = control->GetAbsoluteRect();
  ControlHit candidate;
  if (IsSelected(control.get())) {
    if (mode == kHandleMode) {
      const std::vector<VRect> handles = GetSelectionHandles(rect);
      for (size_t i = 0; i < handles.size(); ++i) {
        // Codes 2 to 9 name handles 0 to 7.
        if (LiesOn(handles[i], x, y)) return {static_cast<int32_t>(i) + 2, control};
      }
    } else {
      // In body mode a selected control also answers on its ring of handles.
      rect = {rect.left - kHandleSize, rect.top - kHandleSize, rect.width + 2 * kHandleSize,
              rect.height + 2 * kHandleSize};
    }
  }
  if (mode == kBodyMode && Contains(rect, x, y)) candidate = {ControlHit::kBody, control};
  const int32_t count = control->GetChildCount();
  if (count == 0) return candidate;
  // Only a tab control's active page can be hit.
  if (control->GetDrawStyle() == "tab") {
    const int32_t active = control->GetPropInt("ActiveIndex");
    if (active >= 0 && active < count) {
      ControlHit hit = HitTestTree(control->GetChildAt(active), mode, x, y);
      if (hit.control) return hit;
    }
    return candidate;
  }
  // Children are tried last to first, and any child hit beats the control's own body.
  for (int32_t i = count - 1; i >= 0; --i) {
    ControlHit hit = HitTestTree(control->GetChildAt(i), mode, x, y);
    if (hit.control) return hit;
  }
  return candidate;
}

// ---- naming ----

sstring CUIDoc::NewControlName(const sstring& base) {
  sstring prefix = base;
  int32_t n = 1;
  if (base.empty()) {
    prefix = "New_";
  } else if (const int underscore = base.ReverseFind("_"); underscore >= 0) {
    const int32_t tail = sstring(base.c_str() + underscore + 1).ToInt();
    if (tail >= 1) {
      prefix = sstring::Left(base.c_str(), underscore + 1);
      n = tail + 1;
    } else {
      prefix = sstring::ConcatCStr(base, "_");
    }
  }
  auto candidate = [&] { return sstring::FromFormat("%s%d", prefix.c_str(), n); };
  if (form_) {
    while (FindControlByName(candidate(), form_)) ++n;
  }
  return candidate();
}

xobject<VControlBase> CUIDoc::FindControlByName(const sstring& name, const xobject<VControlBase>& control) {
  // Depth first, a control before its children; the first match wins.
  if (control->GetName() == name) return control;
  for (int32_t i = 0; i < control->GetChildCount(); ++i) {
    if (xobject<VControlBase> found = FindControlByName(name, control->GetChildAt(i))) return found;
  }
  return {};
}

void CUIDoc::CollectControls(std::vector<xobject<VControlBase>>& list, const xobject<VControlBase>& control) {
  // A control is listed before its children.
  list.push_back(control);
  for (int32_t i = 0; i < control->GetChildCount(); ++i) CollectControls(list, control->GetChildAt(i));
}

// ---- styles ----

VControlBase* CUIDoc::FindStyleControl(const sstring& name) const {
  // Only the form's direct children are searched, and a form must be loaded.
  for (int32_t i = 0; i < form_->GetChildCount(); ++i) {
    xobject<VControlBase> child = form_->GetChildAt(i);
    if (IsStyleControl(*child) && child->GetName() == name) return child.get();
  }
  return nullptr;
}

void CUIDoc::ApplyStyles(const xobject<VControlBase>& control) {
  const std::vector<xobject<VControlBase>> styles = CollectStyles(control->GetPropString("Style"));
  // "Style" holds space-separated names; the control's styles are replaced by the result.
  control->ClearStyles();
  for (const xobject<VControlBase>& style : styles) control->AddStyle(style);
}

std::vector<xobject<VControlBase>> CUIDoc::CollectStyles(const sstring& names) {
  std::vector<xobject<VControlBase>> list;
  if (!form_) return list;
  // Each group is expanded once: groups that name each other in a cycle end, and
  // a group named again could only add styles that are attached already.
  std::unordered_set<VControlBase*> expanded;
  // A group being expanded and the index of its next member; the stack expands nested groups depth
  // first.
  struct Open {
    VControlBase* group;
    int32_t next;
  };
  std::vector<Open> open;
  auto add = [&](VControlBase* control) {
    if (!control) return;
    const sstring drawstyle = control->GetDrawStyle();
    if (drawstyle == "style") {
      list.push_back(control);
    } else if (drawstyle == "stylegroup" && expanded.insert(control).second) {
      open.push_back({control, 0});
    }
  };
  std::vector<sstring> pieces;
  // Example: "a g" where group g lists b and c gives a, b, c; a name that finds no style control
  // adds nothing.
  names.Split(" ", pieces);
  for (const sstring& name : pieces) {
    add(FindStyleControl(name));
    while (!open.empty()) {
      Open& top = open.back();
      if (top.next == top.group->GetChildCount()) {
        open.pop_back();
        continue;
      }
      // A member counts by its name, looked up again among the form's style children.
      xobject<VControlBase> member = top.group->GetChildAt(top.next++);
      add(FindStyleControl(member->GetName()));
    }
  }
  return list;
}

// ---- images ----

void* CUIDoc::ResolveImagePath(const sstring& path) const {
  sstring key = path;
  // Keys are matched in lower case.
  key.ToLower();
  auto it = images_.find(key);
  return it == images_.end() ? nullptr : it->second;
}
