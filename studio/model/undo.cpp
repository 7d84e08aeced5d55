/*
 * Wraps change records into undo steps: one record or a whole group becomes a single step, the
 * stack drops its oldest step past kMaxSteps, and every new step empties redo.
 */
#include "studio/model/undo.h"

void UndoMgr::AddUndo(UndoData* record) {
  xobject<UndoInfo> step(new UndoInfo);
  step->records.Append(record);
  PushStep(step.get());
}

void UndoMgr::AddUndoGroup(const std::vector<xobject<UndoData>>& records) {
  xobject<UndoInfo> step(new UndoInfo);
  for (const xobject<UndoData>& record : records) step->records.Append(record.get());
  PushStep(step.get());
}

void UndoMgr::PushStep(UndoInfo* step) {
  undo_.Append(step);
  if (undo_.GetCount() > kMaxSteps) undo_.RemoveFirst();
  redo_.SetSize(0);
}
