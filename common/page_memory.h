// The memory a running page holds, bound by the server's page memory setting. The program's
// heap counter (platform/allocation_meter.h) charges every block the page's thread takes
// and frees to the page's meter, whatever library or kind of value it is for; the code here
// turns the meter into the page's "out of memory". Each library keeps its own thread slot
// for the meter; the engine points the slots of the libraries it runs with, and the
// counter, at the page's meter while the page runs.
//
// Past the bound the counter stops the run at its next call or loop turn. Code that is
// about to make a large block, or that makes many blocks in one native call, asks first
// (CheckRoom): the page then fails before the block is made. Asking costs one load off the
// thread pointer while no page with a bound runs, and an add and a compare while one does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/allocation_meter.h"

using PageMemoryMeter = platform::AllocationMeter;

namespace page_memory {

// Initial-exec: the libraries are loaded once and never unloaded while a page runs, and
// the slot is read where every string is made.
extern thread_local PageMemoryMeter* t_meter __attribute__((tls_model("initial-exec")));

// Fails the page with "out of memory". It then stays failed: every further check fails
// too, so a "try" that catches the error meets it again.
[[noreturn, gnu::cold, gnu::noinline]] void Refuse(PageMemoryMeter& meter);

// Bytes about to be made: throws "out of memory" instead when they would pass the bound,
// or when the page already has.
inline void CheckRoom(size_t bytes) {
  if (PageMemoryMeter* meter = t_meter) {
    if (meter->used + static_cast<int64_t>(bytes) > meter->limit) Refuse(*meter);
  }
}
// The same for places that report a failure by a null: false instead of the throw.
inline bool HasRoom(size_t bytes) {
  if (PageMemoryMeter* meter = t_meter) {
    if (meter->used + static_cast<int64_t>(bytes) > meter->limit) {
      meter->exceeded = true;
      return false;
    }
  }
  return true;
}

// The counter found the page past its bound and the page has not yet ended.
inline bool Passed() {
  PageMemoryMeter* meter = t_meter;
  return meter && meter->exceeded && meter->limit != INT64_MAX;
}

// This library's slot points at meter (null for none); gives back what it pointed at.
PageMemoryMeter* Bind(PageMemoryMeter* meter);

// While it lives, this library's checks let everything through on this thread: for the
// text of an error on its way out, which must not fail in its turn and so lose the error.
class Exempt {
 public:
  Exempt() : meter_(t_meter) { t_meter = nullptr; }
  ~Exempt() { t_meter = meter_; }
  Exempt(const Exempt&) = delete;
  Exempt& operator=(const Exempt&) = delete;

 private:
  PageMemoryMeter* meter_;
};

// The page has ended: what is made from now on (its error text, what its objects'
// "delete" methods make) is no longer refused.
inline void Lift() {
  if (PageMemoryMeter* meter = t_meter) meter->limit = INT64_MAX;
}

}  // namespace page_memory
