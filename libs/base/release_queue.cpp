// A collection's values released through the thread's NestedRelease count.
#include "libs/base/release_queue.h"

#include <algorithm>

#include "common/nested_release.h"

void ReleaseValues(std::vector<VmDataImpl>& values) {
  // Values that hold no reference end without running anything: no depth to count.
  const auto holds = [](const VmDataImpl& value) { return HoldsReference(value); };
  if (std::none_of(values.begin(), values.end(), holds)) {
    values.clear();
    return;
  }
  NestedRelease nested;
  if (nested.TooDeep()) {
    for (VmDataImpl& value : values) NestedRelease::SetAside(value);
    values.clear();
    return;
  }
  // Moved out first: a value's end may run code that looks at its collection again.
  std::vector<VmDataImpl> releasing;
  releasing.swap(values);
  releasing.clear();
}
