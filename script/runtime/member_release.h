// Releasing the members of script-class instances without nesting one instance's end
// inside another's without bound: a page can build a linked list of a million
// instances, and freeing its head would otherwise recurse down the list until the
// thread's stack runs out.
#pragma once

#include "common/vm_data.h"

// Counts an instance's end for as long as its members are released. Beyond a fixed
// depth of ends inside one another on this thread, Release sets values aside in a
// queue that the outermost end empties, so the order of releases changes only past
// that depth.
class MemberRelease {
 public:
  MemberRelease();
  ~MemberRelease();
  MemberRelease(const MemberRelease&) = delete;
  MemberRelease& operator=(const MemberRelease&) = delete;

  // Leaves the value null, releasing what it held now or, past the depth, later.
  void Release(VmDataImpl& value);
};
