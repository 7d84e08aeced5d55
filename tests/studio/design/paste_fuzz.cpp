// libFuzzer target over paste: the bytes are clipboard text pasted into a small
// form, whose selection is then copied and pasted again; built by scripts/fuzz-paste.sh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "studio/design/controls_clipboard.h"
#include "studio/model/control_classes.h"
#include "studio/model/ui_doc.h"

namespace {

xobject<VControlBase> Add(const xobject<VControlBase>& parent, const char* type, const char* drawstyle, bool container) {
  xobject<VControlBase> control = CreateControl(type, drawstyle, container, true);
  control->SetPosition(10, 10, 100, 100);
  if (parent) parent->AddChild(control);
  return control;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CUIDoc doc;
  xobject<VControlBase> form = Add({}, "Form", "form", true);
  doc.SetForm(form);
  xobject<VControlBase> targets[] = {
      form, Add(form, "Layout", "layout", true), Add(form, "Label", "label", false),
      Add(form, "Tab", "tab", true), Add(Add(Add(form, "Table", "table", true), "Row", "row", true), "Cell", "cell", true)};
  // The first byte picks the primary control the paste aims at.
  const uint8_t pick = data[0] % (std::size(targets) + 1);
  if (pick < std::size(targets)) doc.SetSelected(targets[pick], true);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  PasteControls(doc, text.c_str());
  const sstring copied = CopyControls(doc);
  PasteControls(doc, copied);
  return 0;
}
