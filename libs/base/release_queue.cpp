// The per-thread depth of collection releases and the queue of values set aside.
#include "libs/base/release_queue.h"

#include <cstdint>
#include <utility>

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

void ReleaseValues(std::vector<VmDataImpl>& values) {
  if (t_nestedReleases >= kMaxNestedReleases) {
    if (!t_setAside) t_setAside = new std::vector<VmDataImpl>;
    for (VmDataImpl& value : values) t_setAside->push_back(std::move(value));
    values.clear();
    return;
  }
  ++t_nestedReleases;
  // Moved out first: a value's end may run code that looks at its collection again.
  std::vector<VmDataImpl> releasing;
  releasing.swap(values);
  releasing.clear();
  if (t_nestedReleases == 1) ReleaseSetAside();
  --t_nestedReleases;
}
