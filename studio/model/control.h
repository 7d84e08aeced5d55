// The designer's control tree: the property list of every control and the base
// class with its children, attached styles, parent link and position cache.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/objarray.h"
#include "common/sconfig.h"
#include "common/sstring.h"
#include "studio/model/control_prop.h"

class ControlDefinitions;

// Pixels; relative to the parent unless a name says absolute.
struct VRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const VRect&) const = default;
};

// Margins or paddings; the readers write only the fields their rules name.
struct EdgeSpacing {
  bool autoSize = false;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class VControl : public xobject_base {
 public:
  ~VControl() override = default;

  virtual xobject<VControlProp> GetProp(const sstring& path);
  virtual void SetPropString(const sstring& path, const sstring& text);
  virtual sstring GetPropString(const sstring& path);
  virtual void SetPropInt(const sstring& path, int32_t number);
  virtual int32_t GetPropInt(const sstring& path);
  virtual int32_t GetPropCount() const;
  virtual xobject<VControlProp> GetPropAt(int32_t index) const;
  virtual xobject<VControlProp> GetPropAtAlt(int32_t index) const { return GetPropAt(index); }
  virtual bool HasProp(const sstring& name) const;

  void AppendProp(VControlProp* prop) { props_.Append(prop); }
  // The first top-level property named exactly so; null when none. No path rules.
  VControlProp* FindProp(const sstring& name) const;

 protected:
  VControl() = default;

 private:
  xobjarray<VControlProp> props_;
};

class VControlBase : public VControl {
 public:
  VControlBase(const sstring& type, const sstring& drawstyle, bool iscontainer, bool designable);
  ~VControlBase() override;

  virtual sstring GetType() const { return type_; }
  virtual sstring GetDrawStyle() const { return drawstyle_; }
  virtual bool IsContainer() const { return iscontainer_; }
  virtual bool IsDesignable() const { return designable_; }
  virtual xobject<VControlBase> GetParent() const { return parent_; }
  virtual void SetParent(const xobject<VControlBase>& parent) { parent_ = parent.get(); }
  virtual sstring GetName();
  virtual void SetName(const sstring& name);
  virtual VRect GetPosition();
  virtual void SetPosition(int32_t left, int32_t top, int32_t width, int32_t height);
  virtual void SetBounds(const VRect& rect);
  virtual VRect GetAbsoluteRect();
  virtual void LayoutChildren();
  virtual void AddChild(const xobject<VControlBase>& child);
  virtual void RemoveChild(const xobject<VControlBase>& child);
  virtual int32_t GetChildCount() const { return children_.GetCount(); }
  virtual xobject<VControlBase> GetChildAt(int32_t index) const { return children_[index]; }
  virtual xobject<VControlBase> FindChildByName(const sstring& name);
  virtual int32_t IndexOfChild(const VControlBase* child) const;
  virtual void InsertChild(const xobject<VControlBase>& child, int32_t index);
  virtual int32_t GetStyleCount() const { return styles_.GetCount(); }
  virtual xobject<VControlBase> GetStyleAt(int32_t index) const { return styles_[index]; }
  virtual void AddStyle(const xobject<VControlBase>& style);
  virtual void RemoveStyle(const xobject<VControlBase>& style);
  virtual void ClearStyles() { styles_.SetSize(0); }
  virtual xobject<VControlBase> FindBorderStyle() const { return FindStyle("BorderStyle"); }
  virtual xobject<VControlBase> FindFontStyle() const { return FindStyle("FontStyle"); }
  virtual xobject<VControlBase> FindBackGroundStyle() const { return FindStyle("BackGroundStyle"); }
  virtual xobject<VControlBase> FindMarginStyle() const { return FindStyle("MarginStyle"); }
  virtual xobject<VControlBase> FindPaddingStyle() const { return FindStyle("PaddingStyle"); }
  virtual xobject<VControlBase> FindTextStyle() const { return FindStyle("TextStyle"); }
  virtual void GetMargin(EdgeSpacing& spacing) const { ReadSpacing(FindMarginStyle(), spacing); }
  virtual void GetPadding(EdgeSpacing& spacing) const { ReadSpacing(FindPaddingStyle(), spacing); }
  virtual VRect Move(int32_t dx, int32_t dy, bool trial);
  virtual int32_t MoveLeftEdge(int32_t delta, bool trial);
  virtual int32_t MoveRightEdge(int32_t delta, bool trial);
  virtual int32_t MoveTopEdge(int32_t delta, bool trial);
  virtual int32_t MoveBottomEdge(int32_t delta, bool trial);
  virtual int32_t GetWidth() { return GetPosition().width; }
  virtual int32_t GetHeight() { return GetPosition().height; }
  // The control body of the .ui format, children included.
  virtual xobject<SConfig::SBody> Save();
  // Appends what the definition of the control's type declares and the control lacks.
  virtual void SyncWithDefinition(const ControlDefinitions& definitions);

 private:
  xobject<VControlBase> FindStyle(const char* type) const;
  static void ReadSpacing(const xobject<VControlBase>& style, EdgeSpacing& spacing);
  // The four children of "Position" in the order the cache is written.
  void WritePositionProps();
  // Moves the left (top) edge when nearEdge, else the right (bottom) edge.
  int32_t MoveEdge(bool horizontal, bool nearEdge, int32_t delta, bool trial);

  sstring type_;
  sstring drawstyle_;
  bool iscontainer_;
  bool designable_;
  xobjarray<VControlBase> children_;
  xobjarray<VControlBase> styles_;
  VControlBase* parent_ = nullptr;
  VRect cache_;
};
