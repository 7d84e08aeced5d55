// The undo history of a document: bounded steps of records, never read back.
#pragma once

#include <cstdint>
#include <vector>

#include "common/counted.h"
#include "common/objarray.h"
#include "common/sstring.h"
#include "studio/model/control.h"

class CUIDoc;

// One recorded change; the constructor sets only kind, the other fields are public and filled in
// by the caller, and valueKind starts at 0.
class UndoData : public xobject_base {
 public:
  enum Kind : int32_t { kAdded = 0, kDeleted = 1, kGeometry = 2, kPropertyValue = 3 };

  explicit UndoData(int32_t kind) : kind(kind) {}
  ~UndoData() override = default;

  xobject<VControlBase> control;
  int32_t valueKind = 0;
  sstring oldValue;
  sstring newValue;
  VRect oldRect;
  VRect newRect;
  int32_t kind;
};

// One undo step: the records that a single AddUndo or AddUndoGroup call pushes together.
class UndoInfo : public xobject_base {
 public:
  ~UndoInfo() override = default;
  xobjarray<UndoData> records;
};

class UndoMgr : public xobject_base {
 public:
  // The undo stack holds at most this many steps, so with 1000 steps already held, the next push
  // removes the first.
  static constexpr int32_t kMaxSteps = 1000;

  explicit UndoMgr(CUIDoc* document) : document_(document) {}
  ~UndoMgr() override = default;

  void AddUndo(UndoData* record);
  void AddUndoGroup(const std::vector<xobject<UndoData>>& records);
  // Pushes a step built elsewhere; the oldest step goes past the bound.
  void PushStep(UndoInfo* step);

  int32_t GetUndoCount() const { return undo_.GetCount(); }
  xobject<UndoInfo> GetUndoAt(int32_t index) const { return undo_[index]; }
  int32_t GetRedoCount() const { return redo_.GetCount(); }
  CUIDoc* GetDocument() const { return document_; }

 private:
  xobjarray<UndoInfo> undo_;
  xobjarray<UndoInfo> redo_;
  // Stored as given; this class neither creates it nor releases it.
  CUIDoc* document_;
};
