// The control classes chosen by drawstyle keyword. They differ only in drawing,
// which studio/canvas supplies by drawstyle; the table family has its own header.
#pragma once

#include "studio/model/control.h"
#include "studio/model/table_controls.h"

#define VY_DECLARE_CONTROL(Name)                                                          \
  class Name : public VControlBase {                                                      \
   public:                                                                                \
    using VControlBase::VControlBase;                                                     \
    ~Name() override = default;                                                           \
  };

// Image, script and HTML blocks carry a picture the document may set; never owned.
class VPictureControl : public VControlBase {
 public:
  using VControlBase::VControlBase;
  void* GetPicture() const { return picture_; }
  void SetPicture(void* picture) { picture_ = picture; }

 private:
  void* picture_ = nullptr;
};

#define VY_DECLARE_PICTURE_CONTROL(Name)                                                  \
  class Name : public VPictureControl {                                                   \
   public:                                                                                \
    using VPictureControl::VPictureControl;                                               \
    ~Name() override = default;                                                           \
  };

class VControlForm : public VControlBase {
 public:
  using VControlBase::VControlBase;
  ~VControlForm() override = default;
  void LayoutChildren() override { VControlBase::LayoutChildren(); }
};

VY_DECLARE_CONTROL(VControlBox)
VY_DECLARE_CONTROL(VControlButton)
VY_DECLARE_CONTROL(VControlCheckBox)
VY_DECLARE_CONTROL(VControlCombo)
VY_DECLARE_CONTROL(VControlEdit)
VY_DECLARE_PICTURE_CONTROL(VControlImage)
VY_DECLARE_CONTROL(VControlLabel)
VY_DECLARE_CONTROL(VControlLink)
VY_DECLARE_CONTROL(VControlSubmitArea)
VY_DECLARE_PICTURE_CONTROL(VControlJavaScript)
VY_DECLARE_PICTURE_CONTROL(VControlVyrkel)
VY_DECLARE_CONTROL(VControlLayout)
VY_DECLARE_CONTROL(VControlLayoutRow)
VY_DECLARE_CONTROL(VControlLayoutColumn)
VY_DECLARE_CONTROL(VControlSegment)
VY_DECLARE_PICTURE_CONTROL(VControlHtml)
VY_DECLARE_CONTROL(VControlMenu)
VY_DECLARE_CONTROL(VControlMenuItem)
VY_DECLARE_CONTROL(VControlGrid)
VY_DECLARE_CONTROL(VControlGridColumn)
VY_DECLARE_CONTROL(VControlUserControl)
VY_DECLARE_CONTROL(VControlUserHolder)
VY_DECLARE_CONTROL(VControlFormArea)
VY_DECLARE_CONTROL(VControlFormFields)

#undef VY_DECLARE_CONTROL
#undef VY_DECLARE_PICTURE_CONTROL

// A control of the class the drawstyle names (exact keyword); a plain
// VControlBase for an unknown or empty one. No properties.
xobject<VControlBase> CreateControl(const sstring& type, const sstring& drawstyle, bool iscontainer,
                                    bool designable);
