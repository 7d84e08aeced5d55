// Releasing values without nesting one object's end inside another's without bound:
// a page can chain collections or instances a million deep, each holding the next,
// and freeing the first would otherwise recurse down the chain until the thread's
// stack runs out.
#pragma once

#include "common/vm_data.h"

// Counts one release for as long as it lasts. Beyond a fixed depth of releases inside
// one another on this thread, values are set aside in a queue that the outermost
// release empties, so the order of ends changes only past that depth.
class NestedRelease {
 public:
  NestedRelease();
  ~NestedRelease();
  NestedRelease(const NestedRelease&) = delete;
  NestedRelease& operator=(const NestedRelease&) = delete;

  // True when this release lies past the depth: its values must be set aside.
  bool TooDeep() const { return tooDeep_; }
  // Leaves the value null; the outermost release lets go of what it held.
  static void SetAside(VmDataImpl& value);
  // An object whose last reference went, ending past the depth: it takes a reference again
  // and waits in the queue, so that ends which each end the next (a "delete" letting go of
  // the next object of a chain) run one after another instead of inside one another. False,
  // with the object as it was, when the end may run now.
  static bool Postpone(IScriptObject* object);
  // Leaves the value null, releasing what it held now or, past the depth, later.
  void Release(VmDataImpl& value) const {
    if (tooDeep_) [[unlikely]] {
      SetAside(value);
      return;
    }
    value = VmNull();
  }

 private:
  // The depth only changes by releases nested inside this one, which end before it
  // goes on, so the thread's count is read once.
  bool tooDeep_;
};
