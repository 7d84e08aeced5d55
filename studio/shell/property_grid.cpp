/*
 * Fills a wxPropertyGrid from the selected control's property tree and writes grid edits back into
 * it. Each grid item carries a PropBinding with the control, the slash-joined path and the value
 * kind, which NotifyPropertyChanged and RefreshValues use to reach the right property. Text
 * properties go to the code pane instead: EditText binds the pane to one control and path, and
 * FlushCodePane writes its text back, which ShowControl and EditText both do before rebinding.
 * Changes reach the owning document through DocumentOf, which finds the open document whose form
 * is the control's root.
 */
#include "studio/shell/property_grid.h"

#include <wx/docview.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include <string>
#include <vector>

#include "platform/trace.h"
#include "studio/model/estring.h"
#include "studio/shell/code_pane.h"
#include "studio/shell/output_pane.h"
#include "studio/shell/studio_app.h"
#include "studio/shell/studio_doc.h"
#include "studio/shell/wx_text.h"

namespace {

// What ties a grid item to its property: the control, the path and, for a combo, the
// stored value of each option in the order of the grid's choices.
struct PropBinding : public wxClientData {
  PropBinding(const xobject<VControlBase>& c, const sstring& p, int32_t k) : control(c), path(p), kind(k) {}
  xobject<VControlBase> control;
  sstring path;
  int32_t kind;
  // Filled only for combos; an option's grid value is its index here, so value 1 stands for the
  // second key.
  std::vector<sstring> keys;
};

PropBinding* BindingOf(wxPGProperty* item) {
  return item ? dynamic_cast<PropBinding*>(item->GetClientObject()) : nullptr;
}

// A code property: its button opens the text in the code pane instead of a dialog.
class CPropData : public wxLongStringProperty {
 public:
  CPropData(const wxString& label, const wxString& name, CUIPropMgr* manager)
      : wxLongStringProperty(label, name, wxEmptyString), manager_(manager) {}

 protected:
  // Returning false tells the grid the value did not change, so no change event fires; the text
  // comes back through FlushCodePane instead.
  bool DisplayEditorDialog(wxPropertyGrid*, wxVariant&) override {
    manager_->EditText(this);
    return false;
  }

 private:
  CUIPropMgr* manager_;
};

// These three are left out of the grid by AddPropItem.
bool IsSpanProp(const sstring& name) {
  return name.Equals("RowSpan") || name.Equals("ColSpan") || name.Equals("Spaned");
}

}  // namespace

CUIPropMgr::CUIPropMgr(wxPropertyGrid* grid, CCodeBar* code, COutputBar* output)
    : grid_(grid), code_(code), output_(output) {
  grid_->Bind(wxEVT_PG_CHANGING, &CUIPropMgr::OnPropertyChanging, this);
  grid_->Bind(wxEVT_PG_CHANGED, [this](wxPropertyGridEvent& event) { NotifyPropertyChanged(event.GetProperty()); });
  // Typing in the code pane is watched only when a code pane was given.
  if (code_) code_->GetEditor()->Bind(wxEVT_STC_MODIFIED, &CUIPropMgr::OnCodeModified, this);
  grid_->Bind(wxEVT_PG_DOUBLE_CLICK, [this](wxPropertyGridEvent& event) {
    if (dynamic_cast<CPropData*>(event.GetProperty())) EditText(event.GetProperty());
  });
}

void CUIPropMgr::ShowControl(const xobject<VControlBase>& control) {
  // Pending code goes back into the previous control before the grid and control_ change;
  // AddPropItem below reads control_.
  FlushCodePane(true);
  grid_->Clear();
  control_ = control;
  if (control) {
    // Both describe the control itself; nothing written to them would mean anything.
    wxPGProperty* type = grid_->Append(new wxStringProperty(ToWx("类型"), kTypeItem, ToWx(control->GetType())));
    type->SetHelpString(ToWx("控件类型"));
    grid_->SetPropertyReadOnly(type);
    if (xobject<VControlBase> parent = control->GetParent()) {
      // IndexOfChild counts from zero, so the first child shows 1.
      const long order = parent->IndexOfChild(control.get()) + 1;
      wxPGProperty* item = grid_->Append(new wxIntProperty(ToWx("创建顺序"), kOrderItem, order));
      item->SetHelpString(ToWx("控件的创建顺序"));
      grid_->SetPropertyReadOnly(item);
    }
    // Top-level properties start with an empty parent path.
    for (int32_t i = 0; i < control->GetPropCount(); ++i) AddPropItem(nullptr, control->GetPropAt(i), sstring());
  }
  grid_->Refresh();
}

void CUIPropMgr::AddPropItem(wxPGProperty* parent, const xobject<VControlProp>& prop, const sstring& parentPath) {
  const sstring& name = prop->GetName();
  if (IsSpanProp(name)) return;
  // A child Left under Position gets the path Position/Left, the form GetPropInt and the Position
  // check in NotifyPropertyChanged expect.
  const sstring path = parentPath.empty() ? name : sstring::Concat(sstring::ConcatCStr(parentPath, "/"), name);
  const wxString label = ToWx(prop->GetDisplayName().empty() ? path : prop->GetDisplayName());
  const wxString id = ToWx(path);
  const int32_t kind = prop->Value().GetKind();

  wxPGProperty* item = nullptr;
  // The binding exists before the item so the combo branch can fill its keys; it is deleted below
  // when no item is made.
  auto* binding = new PropBinding(control_, path, kind);
  if (prop->GetChildCount() > 0) {
    item = new wxPropertyCategory(label, id);
  } else {
    switch (kind) {
      case VPropValue::kInt: item = new wxIntProperty(label, id, control_->GetPropInt(path)); break;
      case VPropValue::kBool: item = new wxBoolProperty(label, id, control_->GetPropInt(path) == 1); break;
      case VPropValue::kString: item = new wxStringProperty(label, id, ToWx(control_->GetPropString(path))); break;
      case VPropValue::kText: item = new CPropData(label, id, this); break;
      case VPropValue::kCombo: {
        wxPGChoices choices;
        int selected = -1;
        const sstring current = control_->GetPropString(path);
        for (const auto& [key, text] : prop->GetChoices()) {
          // With keys a and b and a stored value of b, selected becomes 1; a stored value matching
          // no key leaves the item unspecified.
          if (key == current) selected = static_cast<int>(binding->keys.size());
          choices.Add(ToWx(text), static_cast<int>(binding->keys.size()));
          binding->keys.push_back(key);
        }
        item = new wxEnumProperty(label, id, choices, selected < 0 ? 0 : selected);
        if (selected < 0) item->SetValueToUnspecified();
        break;
      }
      default:
        break;  // colours and collections are not shown
    }
  }
  if (!item) {
    delete binding;
    return;
  }
  // The grid item owns the binding from here.
  item->SetClientObject(binding);
  item->SetHelpString(ToWx(prop->GetDesc()));
  if (parent) {
    grid_->AppendIn(parent, item);
  } else {
    grid_->Append(item);
  }
  // Children are added after the category is placed in the grid, since AppendIn needs the parent
  // there; each child gets this item's path as its prefix.
  if (prop->GetChildCount() > 0) {
    for (int32_t i = 0; i < prop->GetChildCount(); ++i) AddPropItem(item, prop->GetChildAt(i), path);
    grid_->Expand(item);
  }
}

void CUIPropMgr::NotifyPropertyChanged(wxPGProperty* item) {
  PropBinding* binding = BindingOf(item);
  // Categories carry a binding too but hold no value of their own.
  if (!binding || !binding->control || item->IsCategory()) return;
  try {
    const xobject<VControlBase>& control = binding->control;
    const wxVariant value = item->GetValue();
    switch (binding->kind) {
      case VPropValue::kBool: control->GetProp(binding->path)->Value().SetBool(value.GetBool()); break;
      case VPropValue::kCombo: {
        // An unspecified combo reads as null; it, and any index outside keys, writes an empty
        // string.
        const long chosen = value.IsNull() ? -1 : value.GetLong();
        const bool known = chosen >= 0 && chosen < static_cast<long>(binding->keys.size());
        control->GetProp(binding->path)->SetCombo(known ? binding->keys[chosen] : sstring(""));
        break;
      }
      case VPropValue::kText: return;  // edited in the code pane
      default:
        // Int items fall through to here, as there is no kInt case; the property's current kind
        // decides between writing a number and writing text.
        if (control->GetProp(binding->path)->Value().GetKind() == VPropValue::kInt) {
          control->SetPropInt(binding->path, static_cast<int32_t>(value.GetLong()));
        } else {
          control->SetPropString(binding->path, FromWx(item->GetValueAsString()));
        }
        break;
    }
    // The control keeps its rectangle apart from the properties; a later move would write the
    // old one back over the edit.
    if (std::string(binding->path.c_str()).rfind("Position/", 0) == 0) {
      control->SetPosition(control->GetPropInt("Position/Left"), control->GetPropInt("Position/Top"),
                           control->GetPropInt("Position/Width"), control->GetPropInt("Position/Height"));
    }
    MarkChanged(control);
  } catch (...) {
    // Any failure in GetProp or the setters is only traced; the grid keeps the new value.
    platform::TraceText("Error on OnPropertyChanged.");
  }
}

void CUIPropMgr::OnPropertyChanging(wxPropertyGridEvent& event) {
  PropBinding* binding = BindingOf(event.GetProperty());
  // Only plain string cells are checked; combos hold chosen keys and code goes through the code
  // pane.
  if (!binding || binding->kind != VPropValue::kString || !binding->control) return;
  const wxString lost = CharsOutsideCodePage(event.GetValue().GetString());
  if (lost.empty()) return;
  event.Veto();
  // The designer sees the text kept in its cell and can mend it; Escape gives the old one back.
  event.SetValidationFailureBehavior(wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_MARK_CELL | wxPG_VFB_BEEP);
  const wxString field = ToWx(binding->control->GetName()) + ToWx(" 的属性“") + event.GetProperty()->GetLabel() +
                         ToWx("”(") + ToWx(binding->path) + ")";
  Warn(OutsideCodePageMessage(field, lost) + ToWx("，未写入"), true);
}

void CUIPropMgr::OnCodeModified(wxStyledTextEvent& event) {
  // Skip lets the editor's other handlers see the modification too.
  event.Skip();
  // Text put in by SetText, as EditText does, must not mark the document modified.
  if (!code_->control || code_->IsSettingText()) return;
  const int type = event.GetModificationType();
  if (type & wxSTC_MOD_INSERTCHECK) {
    const wxString inserted = event.GetString();
    const wxString lost = CharsOutsideCodePage(inserted);
    if (lost.empty()) return;
    wxString kept;
    for (const wxUniChar c : inserted) {
      if (lost.Find(c) == wxNOT_FOUND) kept += c;
    }
    // For a paste of ab plus one character outside the code page, the kept text is ab, and its
    // UTF-8 byte length, 2, is what the editor is given.
    code_->GetEditor()->ChangeInsertion(static_cast<int>(kept.utf8_str().length()), kept);
    const wxString field = ToWx(code_->control->GetName()) + ToWx(" 的代码“") + ToWx(code_->path) + ToWx("”");
    Warn(OutsideCodePageMessage(field, lost) + ToWx("，未插入"), false);
    return;
  }
  // Other kinds of modification, such as style changes, come through this event too and are
  // ignored.
  if (!(type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))) return;
  // The text reaches its property later; the document shows the edit now.
  CVyStudioDoc* doc = DocumentOf(code_->control);
  // Checking first avoids calling Modify on every keystroke once the document is already marked.
  if (doc && !doc->IsModified()) doc->Modify(true);
}

void CUIPropMgr::Warn(const wxString& text, bool showPane) {
  if (output_) output_->Warn(text, showPane);
}

void CUIPropMgr::RefreshValues() {
  if (!control_) return;
  // Items stay in place, so an open code pane keeps its binding; combo and text items are not
  // reread.
  for (wxPropertyGridIterator it = grid_->GetIterator(); !it.AtEnd(); ++it) {
    wxPGProperty* item = *it;
    PropBinding* binding = BindingOf(item);
    if (!binding || !binding->control || item->IsCategory()) continue;
    const xobject<VControlBase>& control = binding->control;
    wxVariant now;
    switch (binding->kind) {
      case VPropValue::kInt: now = wxVariant(static_cast<long>(control->GetPropInt(binding->path))); break;
      case VPropValue::kBool: now = wxVariant(control->GetPropInt(binding->path) == 1); break;
      case VPropValue::kString: now = wxVariant(ToWx(control->GetPropString(binding->path))); break;
      default: continue;
    }
    // Only changed values are set, so an unchanged cell is left alone.
    if (item->GetValue() != now) item->SetValue(now);
  }
}

bool CUIPropMgr::EditText(wxPGProperty* item) {
  PropBinding* binding = BindingOf(item);
  if (!binding || binding->kind != VPropValue::kText || !binding->control) return false;
  try {
    // The previous property gets its text back before the pane is rebound, so switching between
    // code properties loses no edits.
    FlushCodePane(true);
    code_->control = binding->control;
    code_->path = binding->path;
    wxStyledTextCtrl* editor = code_->GetEditor();
    editor->Enable();
    code_->SetText(binding->control->GetPropString(binding->path));
    // Clearing undo keeps an undo from bringing back the text of the property shown before.
    editor->EmptyUndoBuffer();
    // The code pane is a tab beside the output pane.
    if (auto* tabs = wxDynamicCast(code_->GetParent(), wxBookCtrlBase)) {
      const int page = tabs->FindPage(code_);
      if (page != wxNOT_FOUND) tabs->SetSelection(page);
    }
    editor->SetFocus();
  } catch (...) {
    return false;
  }
  return true;
}

void CUIPropMgr::FlushCodePane(bool close) {
  if (!code_ || !code_->control) return;
  const xobject<VControlBase> control = code_->control;
  try {
    const sstring text = code_->GetText();
    xobject<VControlProp> prop = control->GetProp(code_->path);
    // Equal text is not written, so flushing an untouched pane does not mark the document
    // modified.
    if (!(text == prop->GetString())) {
      prop->SetText(text);
      MarkChanged(control);
    }
  } catch (const EString& error) {
    platform::TraceText(error.GetMessage().c_str());
  }
  // Closing clears the pane even when the write above failed.
  if (!close) return;
  code_->control = nullptr;
  code_->path = sstring();
  code_->SetText(sstring(""));
  code_->GetEditor()->Disable();
}

CVyStudioDoc* CUIPropMgr::DocumentOf(const xobject<VControlBase>& control) {
  xobject<VControlBase> root = control;
  while (root && root->GetParent()) root = root->GetParent();
  wxDocManager* docs = StudioApp().GetDocManager();
  if (!docs || !root) return nullptr;
  for (wxDocument* document : docs->GetDocumentsVector()) {
    auto* doc = wxDynamicCast(document, CVyStudioDoc);
    if (doc && doc->GetUIDoc() && doc->GetUIDoc()->GetForm().get() == root.get()) return doc;
  }
  return nullptr;
}

void CUIPropMgr::MarkChanged(const xobject<VControlBase>& control) {
  CVyStudioDoc* doc = DocumentOf(control);
  // A control not found in any open document falls back to the current document.
  if (!doc) doc = wxDynamicCast(StudioApp().GetDocManager()->GetCurrentDocument(), CVyStudioDoc);
  if (!doc) return;
  doc->Modify(true);
  // Refresh(false) repaints the document's frame without erasing its background.
  if (wxView* view = doc->GetFirstView(); view && view->GetFrame()) view->GetFrame()->Refresh(false);
}

void CUIPropMgr::ForgetDocument(CVyStudioDoc* doc) {
  const bool shown = control_ && DocumentOf(control_) == doc;
  const bool edited = code_ && code_->control && DocumentOf(code_->control) == doc;
  // ShowControl(nullptr) also flushes and closes the code pane, so its text reaches the control
  // before the document goes.
  if (shown || edited) ShowControl(nullptr);
}
