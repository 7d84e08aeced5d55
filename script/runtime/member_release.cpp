// The per-thread depth of instance ends and the queue of member values set aside.
#include "script/runtime/member_release.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Far deeper than the objects of any page, far shallower than a thread's stack, "delete"
// methods included.
constexpr int32_t kMaxNestedEnds = 256;

thread_local int32_t t_nestedEnds = 0;
// Made when first needed and freed once emptied: a thread_local with a destructor would
// keep the library from being unloaded.
thread_local std::vector<VmDataImpl>* t_setAside = nullptr;

void ReleaseSetAside() {
  if (!t_setAside) return;
  // Releasing one value may set more aside; they join this same queue.
  while (!t_setAside->empty()) {
    VmDataImpl value = std::move(t_setAside->back());
    t_setAside->pop_back();
    value.Clear();
  }
  delete t_setAside;
  t_setAside = nullptr;
}

}  // namespace

MemberRelease::MemberRelease() { ++t_nestedEnds; }

MemberRelease::~MemberRelease() {
  if (t_nestedEnds == 1) ReleaseSetAside();
  --t_nestedEnds;
}

void MemberRelease::Release(VmDataImpl& value) {
  if (t_nestedEnds <= kMaxNestedEnds) {
    value = VmNull();
    return;
  }
  if (!t_setAside) t_setAside = new std::vector<VmDataImpl>;
  t_setAside->push_back(std::move(value));
  value = VmNull();
}
