// The memory a running page holds, bound by the server's page memory setting. The program's
// heap counter (platform/allocation_meter.h) charges every block the page's thread takes
// and frees to the page's meter, whatever library or kind of value it is for; the code here
// turns the meter into the page's "out of memory". Each library keeps its own thread slot
// for the meter; the engine points the slots of the libraries it runs with, and the
// counter, at the page's meter while the page runs, and the server keeps the counter on it
// for the page's whole request, from its session's load to its answer in the response.
//
// Past the bound the counter stops the run at its next call or loop turn. Code that is
// about to make a large block, or that makes many blocks in one native call, asks first
// (CheckRoom): the page then fails before the block is made. Asking costs one load off the
// thread pointer while no page with a bound runs, and an add and a compare while one does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Bytes the request will take once more after its page, while no meter counts (the answer's
// head copies the cookies the page set): asked for now, and counted from now on.
inline void Charge(size_t bytes) {
  CheckRoom(bytes);
  if (PageMemoryMeter* meter = t_meter) meter->used += static_cast<int64_t>(bytes);
}
// Bytes charged that the request will not take after all.
inline void GiveBack(size_t bytes) {
  if (PageMemoryMeter* meter = t_meter) meter->used -= static_cast<int64_t>(bytes);
}

// The counter found the page past its bound and the page has not yet ended.
inline bool Passed() {
  PageMemoryMeter* meter = t_meter;
  return meter && meter->exceeded && meter->limit != INT64_MAX;
}

// This library's slot points at meter (null for none); gives back what it pointed at.
PageMemoryMeter* Bind(PageMemoryMeter* meter);

// While it lives, meter (null: none) counts every heap block this thread takes or frees,
// through the program's counter, and answers this library's checks; what they counted
// against before comes back after.
class Binding {
 public:
  explicit Binding(PageMemoryMeter* meter);
  ~Binding();
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

 private:
  bool bound_;
  PageMemoryMeter* slotPrevious_ = nullptr;
  PageMemoryMeter* counterPrevious_ = nullptr;
};

// While it lives, this library's checks answer to meter (null: none) on this thread, for
// host code that asks the bound only at some steps of a request.
class Checked {
 public:
  explicit Checked(PageMemoryMeter* meter) : previous_(Bind(meter)) {}
  ~Checked() { Bind(previous_); }
  Checked(const Checked&) = delete;
  Checked& operator=(const Checked&) = delete;

 private:
  PageMemoryMeter* previous_;
};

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

// While it lives, the page's meter refuses nothing, in any library, on this thread: for the
// text of the error a page ended with, made before its objects are released under the bound
// again.
class Lifted {
 public:
  Lifted() : meter_(t_meter) {
    if (!meter_) return;
    limit_ = meter_->limit;
    meter_->limit = INT64_MAX;
  }
  ~Lifted() {
    if (meter_) meter_->limit = limit_;
  }
  Lifted(const Lifted&) = delete;
  Lifted& operator=(const Lifted&) = delete;

 private:
  PageMemoryMeter* meter_;
  int64_t limit_ = 0;
};

// Where a native call builds its result step by step: fails the page as soon as the counter
// found it past its bound, rather than at the end of the call.
inline void StopIfPassed() {
  if (Passed()) [[unlikely]] Refuse(*t_meter);
}

// Appends to a text that grows piece by piece, asking the bound before its room grows: the
// grown room and the old one are both held while the text moves.
void GrowWithRoom(std::string& text, size_t more);
inline void AppendWithRoom(std::string& text, std::string_view bytes) {
  if (bytes.size() > text.capacity() - text.size()) GrowWithRoom(text, bytes.size());
  text.append(bytes);
}

}  // namespace page_memory
