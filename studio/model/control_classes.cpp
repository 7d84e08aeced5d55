// Making a control of the class its drawstyle keyword names.
#include "studio/model/control_classes.h"

#include <cstddef>

namespace {

using Factory = VControlBase* (*)(const sstring&, const sstring&, bool, bool);

// Each instance matches the Factory signature, so the table below holds plain function pointers;
// the new object is handed back through the xobject that CreateControl returns.
template <class T>
VControlBase* Make(const sstring& type, const sstring& drawstyle, bool iscontainer, bool designable) {
  return new T(type, drawstyle, iscontainer, designable);
}

// Ties one drawstyle keyword to the factory for its class. The match is on the whole text and is
// case-sensitive, so "Form" or "form " matches no entry.
struct KeywordClass {
  const char* keyword;
  Factory make;
};

// Searched in this order; the first exact match wins.
constexpr KeywordClass kClasses[] = {
    {"form", Make<VControlForm>},
    {"box", Make<VControlBox>},
    {"button", Make<VControlButton>},
    {"checkbox", Make<VControlCheckBox>},
    {"combo", Make<VControlCombo>},
    {"edit", Make<VControlEdit>},
    {"image", Make<VControlImage>},
    {"label", Make<VControlLabel>},
    {"link", Make<VControlLink>},
    {"table", Make<VControlTable>},
    {"row", Make<VControlRow>},
    {"cell", Make<VControlCell>},
    {"submitarea", Make<VControlSubmitArea>},
    {"javascript", Make<VControlJavaScript>},
    {"vyrkel", Make<VControlVyrkel>},
    {"layout", Make<VControlLayout>},
    {"layoutrow", Make<VControlLayoutRow>},
    {"layoutcolumn", Make<VControlLayoutColumn>},
    {"segment", Make<VControlSegment>},
    {"html", Make<VControlHtml>},
    {"menu", Make<VControlMenu>},
    {"menuitem", Make<VControlMenuItem>},
    {"grid", Make<VControlGrid>},
    {"gridcolumn", Make<VControlGridColumn>},
    {"usercontrol", Make<VControlUserControl>},
    {"userholder", Make<VControlUserHolder>},
    {"formarea", Make<VControlFormArea>},
    {"formfields", Make<VControlFormFields>},
};

}  // namespace

// Scans the table in order and stops at the first whole-text match. For example, "menuitem"
// reaches only the "menuitem" entry and never "menu". An empty or unknown drawstyle falls through
// to a plain VControlBase built from the same four arguments.
xobject<VControlBase> CreateControl(const sstring& type, const sstring& drawstyle, bool iscontainer,
                                    bool designable) {
  for (const KeywordClass& entry : kClasses) {
    if (drawstyle == entry.keyword) return entry.make(type, drawstyle, iscontainer, designable);
  }
  return new VControlBase(type, drawstyle, iscontainer, designable);
}
