// One open .ui document: the form, the selection, hit testing, naming, styles,
// the drag state and guides the design view works through, and the undo history.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/sstring.h"
#include "studio/model/control.h"
#include "studio/model/control_definitions.h"
#include "studio/model/undo.h"

class IVyDocument : public xobject_base {
 public:
  ~IVyDocument() override = default;

  virtual sstring GetPath() const { return path_; }
  virtual void SetPath(const sstring& path) { path_ = path; }
  virtual void Load(const sstring& path) = 0;
  virtual void Save(const sstring& path) = 0;
  virtual void Generate() {}
  virtual void SetModified(bool modified) { modified_ = modified; }
  virtual bool IsModified() const { return modified_; }

 private:
  sstring path_;
  bool modified_ = false;
};

struct ControlHit {
  enum Code : int32_t { kNothing = 0, kBody = 1 };  // 2 to 9: handles clockwise from top-left
  int32_t code = kNothing;
  xobject<VControlBase> control;
};

struct VPoint {
  int32_t x = -1;
  int32_t y = -1;
};

// A vertical or horizontal line; unset while left and right are both -1.
struct VLine {
  int32_t left = -1;
  int32_t top = -1;
  int32_t right = -1;
  int32_t bottom = -1;
};

class ScriptHost;

class CUIDoc : public IVyDocument {
 public:
  enum Guide { kLeftGuide = 0, kRightGuide = 1, kTopGuide = 2, kBottomGuide = 3 };
  enum HitMode { kHandleMode, kBodyMode };

  // Loaded controls are brought in line with these definitions; none: left as read.
  explicit CUIDoc(const xobject<ControlDefinitions>& definitions = {});
  ~CUIDoc() override;

  void Reset();

  // Load keeps the open document when the file cannot be read, is damaged or does
  // not hold a form (EString naming the file and line); an empty file opens empty.
  void Load(const sstring& path) override;
  void Save(const sstring& path) override;
  // Writes the page of the document beside it through the program's page
  // template; throws EString with the reason when no page could be written.
  void Generate() override;
  void GenerateWith(ScriptHost& host);
  // Builds the form from text without resetting; empty text changes nothing.
  // Damaged text or a first body that is not a form throws EString naming source.
  void LoadFromText(const sstring& text, const sstring& source = "");

  xobject<VControlBase> GetForm() const { return form_; }
  void SetForm(const xobject<VControlBase>& form) { form_ = form; }
  xobject<UndoMgr> GetUndoMgr() const { return undo_; }
  const xobject<ControlDefinitions>& GetDefinitions() const { return definitions_; }
  xobject<VControlBase> GetPrimary() const { return primary_; }
  void SetPrimary(const xobject<VControlBase>& control) { primary_ = control; }
  const ControlHit& GetHover() const { return hover_; }
  void SetHover(const ControlHit& hit) { hover_ = hit; }
  VPoint GetPressPoint() const { return press_; }
  void SetPressPoint(VPoint point) { press_ = point; }
  VPoint GetCurrentPoint() const { return current_; }
  void SetCurrentPoint(VPoint point) { current_ = point; }
  VLine GetGuideRect(Guide guide) const { return guides_[guide]; }
  void SetGuideRect(Guide guide, const VLine& line) { guides_[guide] = line; }
  bool IsGuideSet(Guide guide) const { return !(guides_[guide].left == -1 && guides_[guide].right == -1); }
  void ClearGuides();
  bool IsLocked() const { return locked_; }
  void SetLocked(bool on) { locked_ = on; }
  bool IsButtonDown() const { return buttonDown_; }
  void SetButtonDown(bool on) { buttonDown_ = on; }

  // Selection: plain pointers in address order, never a control with an ancestor.
  bool IsSelected(const VControlBase* control) const { return selection_.count(control) != 0; }
  void SetSelected(const xobject<VControlBase>& control, bool select);
  void DeselectDescendants(const xobject<VControlBase>& control);
  void ClearSelection();
  int32_t GetSelectionCount() const { return static_cast<int32_t>(selection_.size()); }
  std::vector<xobject<VControlBase>> GetSelection() const;
  void RemoveControl(const xobject<VControlBase>& control);

  // Hit testing in document coordinates.
  ControlHit HitTest(int32_t x, int32_t y);
  ControlHit HitTestTree(const xobject<VControlBase>& control, HitMode mode, int32_t x, int32_t y);
  // The eight 5x5 handles of a rectangle, codes 2 to 9 in order.
  static std::vector<VRect> GetSelectionHandles(const VRect& rect);

  sstring NewControlName(const sstring& base);
  xobject<VControlBase> FindControlByName(const sstring& name, const xobject<VControlBase>& control);
  static void CollectControls(std::vector<xobject<VControlBase>>& list, const xobject<VControlBase>& control);

  void ApplyStyles(const xobject<VControlBase>& control);
  std::vector<xobject<VControlBase>> CollectStyles(const sstring& names);

  void* ResolveImagePath(const sstring& path) const;
  void ClearImages() { images_.clear(); }

  // Alignment and sizing with the primary control as the reference; one undo step each.
  void AlignLeft();
  void AlignCentersVertical();
  void AlignRight();
  void AlignTop();
  void AlignCentersHorizontal();
  void AlignBottom();
  void MakeSameWidth();
  void MakeSameHeight();
  void MakeSameSize();
  void SpaceEvenlyHorizontal();
  void SpaceEvenlyVertical();

  // Table cells: merging and splitting record no undo step; the shell shows
  // kMergeOverlapMessage when MergeCells answers kMergeOverlaps.
  enum MergeResult { kMergeNothing, kMerged, kMergeOverlaps };
  static const char* const kMergeOverlapMessage;
  MergeResult MergeCells();
  void UnmergeCells();
  // Table shape; new rows and cells come from the "Row" and "Cell" definitions.
  // Only the row deletion records an undo step.
  void InsertTableRow(bool below, const xobject<VControlBase>& control);
  void InsertTableColumn(bool right, const xobject<VControlBase>& control);
  void DeleteTableRow(const xobject<VControlBase>& control);
  void DeleteTableColumn(const xobject<VControlBase>& control);

  // Drag previews (trial: absolute, nothing changes) and their application
  // (relative to the parent, snapped to the guides under a single selection).
  VRect ApplyDragDelta(const xobject<VControlBase>& control, int32_t code, bool trial, int32_t dx, int32_t dy);
  void TrackDrag();
  void SelectInRubberBand();
  void SelectInsideRect(const xobject<VControlBase>& control, const VRect& band);

 private:
  // A style or style group among the form's direct children, by name; null when none.
  VControlBase* FindStyleControl(const sstring& name) const;
  void InstallForm(const xobject<VControlBase>& form);
  xobject<VControlBase> ReadForm(const sstring& text, const sstring& source);
  template <class NewRect>
  void AlignToPrimary(NewRect newRect);
  void SpaceEvenly(bool horizontal);
  xobject<VControlBase> CreateFromDefinition(const char* type) const;
  VRect PreviewDrag(const xobject<VControlBase>& control, int32_t code, int32_t dx, int32_t dy);
  void SnapToGuides(const xobject<VControlBase>& control, int32_t code);

  xobject<VControlBase> form_;
  xobject<UndoMgr> undo_;
  std::map<sstring, void*, SConfig::SBody::KeyLess> images_;
  VPoint press_;
  VPoint current_;
  VLine guides_[4];
  std::set<VControlBase*, std::less<>> selection_;
  xobject<VControlBase> primary_;
  ControlHit hover_;
  bool locked_ = false;
  bool buttonDown_ = false;
  xobject<ControlDefinitions> definitions_;
};
