// The memory a running page makes, counted against the page's bound: its output and the
// values it makes (strings, lists). Each library keeps its own thread slot; the engine
// points the slots of the libraries it runs with at the page's meter while the page runs.
// Where values are made and freed, counting costs one load off the thread pointer while
// no page with a bound runs, and an add and a compare while one does.
#pragma once

#include <cstddef>
#include <cstdint>

struct PageMemoryMeter {
  int64_t used = 0;
  // Past it the page fails with "out of memory"; it then stays failed: every further
  // charge fails too, so a "try" that catches the error meets it again.
  int64_t limit = INT64_MAX;
  bool exceeded = false;
};

namespace page_memory {

// Initial-exec: the libraries are loaded once and never unloaded while a page runs, and
// the slot is read where every string is made.
extern thread_local PageMemoryMeter* t_meter __attribute__((tls_model("initial-exec")));

[[noreturn, gnu::cold, gnu::noinline]] void Refuse(PageMemoryMeter& meter);

// Bytes about to be made: throws "out of memory" instead when they pass the bound.
inline void Charge(size_t bytes) {
  if (PageMemoryMeter* meter = t_meter) {
    const int64_t used = meter->used + static_cast<int64_t>(bytes);
    if (used > meter->limit) Refuse(*meter);
    meter->used = used;
  }
}
// The same for places that report a failure by a null: false instead of the throw.
inline bool Admit(size_t bytes) {
  if (PageMemoryMeter* meter = t_meter) {
    const int64_t used = meter->used + static_cast<int64_t>(bytes);
    if (used > meter->limit) {
      meter->exceeded = true;
      return false;
    }
    meter->used = used;
  }
  return true;
}
// Bytes freed. Values made before the page are freed here too, which only gives it room.
inline void Release(size_t bytes) {
  if (PageMemoryMeter* meter = t_meter) meter->used -= static_cast<int64_t>(bytes);
}

// This library's slot points at meter (null for none); gives back what it pointed at.
PageMemoryMeter* Bind(PageMemoryMeter* meter);

// The page has ended: what is made from now on (its error text, what its objects'
// "delete" methods make) is no longer refused.
inline void Lift() {
  if (PageMemoryMeter* meter = t_meter) meter->limit = INT64_MAX;
}

}  // namespace page_memory
