// The drawstyle test the design rules share: exact keyword, absent control never matches.
#pragma once

#include "studio/model/control.h"

inline bool HasDrawStyle(const VControlBase* control, const char* drawstyle) {
  return control && control->GetDrawStyle() == drawstyle;
}
