// Dropping a toolbox definition onto a document: the form rule, the new table's
// rows and cells, the parent under the drop point, the name and the undo step.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/sconfig.h"
#include "studio/model/ui_doc.h"

struct DropOutcome {
  bool dropped = false;
  // A message for the user when the refusal has one; null for a silent refusal.
  const char* message = nullptr;
  xobject<VControlBase> control;
};

extern const char* const kOnlyOneFormMessage;
extern const char* const kFormFirstMessage;
extern const char* const kStyleGroupMessage;

// Creates a control from the definition at the document point (x, y) and attaches it.
// A refused drop leaves the document and its undo history as they were.
DropOutcome DropControl(CUIDoc& doc, const SConfig::SBody& definition, int32_t x, int32_t y);
