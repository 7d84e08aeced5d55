// Controls as clipboard text: one "ControlsCopied" body holding the selected
// controls as the .ui format writes them, and the paste that reads it back.
#pragma once

#include <cstdint>

#include "common/sstring.h"
#include "studio/model/ui_doc.h"

// The text form of the selection, in the selection's order; an empty body when nothing is selected.
sstring CopyControls(const CUIDoc& doc);

// Adds the controls of the text to the primary control's container (else the form),
// each 10 pixels right and down, selects them and records one undo step. Text without
// a "ControlsCopied" body, or a target that takes no controls, changes nothing.
// Returns the number of controls added.
int32_t PasteControls(CUIDoc& doc, const sstring& text);
