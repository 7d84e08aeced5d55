// The per-thread depth of releases and the queue of values set aside.
#include "common/nested_release.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Far deeper than the data of any page, far shallower than a thread's stack.
constexpr int32_t kMaxNestedReleases = 256;

thread_local int32_t t_nestedReleases = 0;
// Made when first needed and freed once emptied: a thread_local with a destructor
// would keep the library from being unloaded.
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

NestedRelease::NestedRelease() : tooDeep_(++t_nestedReleases > kMaxNestedReleases) {}

NestedRelease::~NestedRelease() {
  if (t_nestedReleases == 1) ReleaseSetAside();
  --t_nestedReleases;
}

void NestedRelease::SetAside(VmDataImpl& value) {
  try {
    if (!t_setAside) t_setAside = new std::vector<VmDataImpl>;
    t_setAside->push_back(std::move(value));
  } catch (...) {
    // Releases happen in destructors: without room in the queue the value goes now.
  }
  value = VmNull();
}

bool NestedRelease::Postpone(IScriptObject* object) {
  if (t_nestedReleases < kMaxNestedReleases) return false;
  try {
    if (!t_setAside) t_setAside = new std::vector<VmDataImpl>;
    // Room first: once the object holds its reference again, nothing may fail.
    if (t_setAside->size() == t_setAside->capacity()) t_setAside->reserve(2 * t_setAside->size() + 16);
  } catch (...) {
    return false;
  }
  _vm_data value = MakeVm(VT_OBJECT);
  value.o = object;
  t_setAside->emplace_back(value);
  return true;
}
