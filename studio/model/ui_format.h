// The control and property bodies of the .ui format.
#pragma once

#include "common/sconfig.h"
#include "studio/model/control.h"

class ControlDefinitions;

// Controls and properties nest at most this deep in a document, so that reading,
// writing and releasing a tree never exhausts the stack.
constexpr int32_t kMaxUiNesting = 1000;

// A new control tree from a control body, each control brought in line with its
// definition; empty for an empty body. Throws EString for a tree nested too deep.
xobject<VControlBase> LoadControl(const xobject<SConfig::SBody>& body, const ControlDefinitions& definitions);
