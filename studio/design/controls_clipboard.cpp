/*
 * Copies the selected controls as text, each saved under one ControlsCopied body, and pastes such
 * text into the document. Pasting picks a target container, refuses tables, rows and tabs, then
 * reads each copied body, attaches the control to the target, shifts it 10 pixels right and down
 * and selects it, so the selection ends as the pasted controls. A copied form contributes only its
 * children. All additions form one undo group, and the number of added controls is returned.
 */
#include "studio/design/controls_clipboard.h"

#include <vector>

#include "common/sconfig.h"
#include "studio/design/drawstyle.h"
#include "studio/model/control_definitions.h"
#include "studio/model/estring.h"
#include "studio/model/ui_format.h"

namespace {

constexpr char kCopiedBody[] = "ControlsCopied";
constexpr int32_t kPasteOffset = 10;

bool Is(const VControlBase* control, const char* drawstyle) { return HasDrawStyle(control, drawstyle); }

xobject<VControlBase> PasteTarget(const CUIDoc& doc) {
  // The primary control if it is a container, else its parent, else the form.
  xobject<VControlBase> target = doc.GetPrimary();
  if (target && !target->IsContainer()) target = target->GetParent();
  if (!target) target = doc.GetForm();
  return target;
}

// A damaged body is skipped; what the reader recovered around it still pastes.
xobject<VControlBase> ReadControl(const xobject<SConfig::SBody>& body, const ControlDefinitions& definitions) {
  try {
    return LoadControl(body, definitions);
  } catch (const EString&) {
    return {};
  }
}

}  // namespace

sstring CopyControls(const CUIDoc& doc) {
  xobject<SConfig::SBody> copied(new SConfig::SBody(kCopiedBody));
  // Controls are saved in selection order and pasted back in that order.
  for (const xobject<VControlBase>& control : doc.GetSelection()) copied->AddChild(control->Save());
  return copied->ToText();
}

int32_t PasteControls(CUIDoc& doc, const sstring& text) {
  SConfig config;
  config.Parse(text);
  const xobject<SConfig::SBody> copied = config.FindPath(kCopiedBody);
  if (!copied) return 0;
  const xobject<VControlBase> target = PasteTarget(doc);
  if (!target || Is(target.get(), "table") || Is(target.get(), "row") || Is(target.get(), "tab")) return 0;

  // Without document definitions the controls are read against an empty set.
  const xobject<ControlDefinitions> none(new ControlDefinitions);
  const ControlDefinitions& definitions = doc.GetDefinitions() ? *doc.GetDefinitions() : *none;
  std::vector<xobject<UndoData>> records;
  auto add = [&](const xobject<VControlBase>& control) {
    xobject<UndoData> record(new UndoData(UndoData::kAdded));
    record->control = control;
    records.push_back(record);
    target->AddChild(control);
    const VRect at = control->GetPosition();
    // The offset applies to the stored position, relative to the target: a control at (20, 30)
    // pastes at (30, 40).
    control->SetPosition(at.left + kPasteOffset, at.top + kPasteOffset, at.width, at.height);
    doc.SetSelected(control, true);
  };

  doc.ClearSelection();
  for (int32_t i = 0; i < copied->GetChildCount(); ++i) {
    const xobject<VControlBase> control = ReadControl(copied->GetChild(i), definitions);
    if (!control) continue;
    if (control->GetType() == "Form") {
      // A copied form brings its children, never a second form.
      std::vector<xobject<VControlBase>> children;
      // Children are collected first so removing them does not shift the indexes being read.
      for (int32_t c = 0; c < control->GetChildCount(); ++c) children.push_back(control->GetChildAt(c));
      for (const xobject<VControlBase>& child : children) {
        control->RemoveChild(child);
        add(child);
      }
    } else {
      add(control);
    }
    doc.SetModified(true);
  }
  // One group, so a single undo removes the whole paste; nothing is recorded when nothing was
  // added.
  if (!records.empty()) doc.GetUndoMgr()->AddUndoGroup(records);
  return static_cast<int32_t>(records.size());
}
