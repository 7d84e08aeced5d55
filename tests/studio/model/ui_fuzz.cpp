// libFuzzer target over .ui text: load, edit, save, load again and save the same text;
// built by scripts/fuzz-ui.sh, not by CMake.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "studio/model/estring.h"
#include "studio/model/ui_doc.h"

namespace {

// A few definitions, so loading also merges properties into what the text gave.
const xobject<ControlDefinitions>& Definitions() {
  static const xobject<ControlDefinitions> definitions = [] {
    xobject<ControlDefinitions> made(new ControlDefinitions);
    SConfig config;
    config.Parse(
        "form { type:Form drawstyle:form iscontainer:1 props { p { name:Style type:string }"
        " p { name:Position props { l { name:Left type:int } t { name:Top type:int }"
        " w { name:Width type:int default:100 } h { name:Height type:int default:50 } } } } }"
        "cell { type:Cell drawstyle:cell iscontainer:1 props { p { name:Spaned type:bool }"
        " p { name:Align type:combo canedit:0 choices { l:\"\" } } } }");
    made->AddDefinition(config.FindPath("form"));
    made->AddDefinition(config.FindPath("cell"));
    return made;
  }();
  return definitions;
}

void Exercise(CUIDoc& doc) {
  xobject<VControlBase> form = doc.GetForm();
  if (!form) return;
  doc.SetPressPoint({-5, -5});
  doc.SetCurrentPoint({400, 300});
  doc.SelectInRubberBand();
  doc.HitTest(10, 10);
  doc.NewControlName("Button_1");
  doc.AlignCentersVertical();
  doc.SpaceEvenlyHorizontal();
  if (xobject<VControlBase> primary = doc.GetPrimary()) {
    ControlHit hit;
    hit.code = 6;
    hit.control = primary;
    doc.SetHover(hit);
    doc.TrackDrag();
    doc.ApplyDragDelta(primary, 6, false, 3, -4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The document text is zero-terminated, as a file read into a buffer is.
  std::string text(reinterpret_cast<const char*>(data), size);
  CUIDoc doc(Definitions());
  try {
    doc.LoadFromText(text.c_str());
  } catch (const EString&) {
    return 0;
  }
  Exercise(doc);
  if (!doc.GetForm()) return 0;
  // What the studio saves must read back as the same tree.
  const sstring saved = doc.GetForm()->Save()->ToText();
  CUIDoc again(Definitions());
  try {
    again.LoadFromText(saved);
  } catch (const EString&) {
    __builtin_trap();
  }
  if (!again.GetForm() || strcmp(again.GetForm()->Save()->ToText().c_str(), saved.c_str()) != 0) __builtin_trap();
  return 0;
}
