/*
 * Turns a page meter's overrun into a thrown out-of-memory error. It also binds a meter to this
 * library's thread slot and to the program's heap counter, and restores the previous ones in
 * reverse order when a Binding ends.
 */
#include "common/page_memory.h"

#include <algorithm>

#include "common/script_exception.h"

namespace page_memory {

thread_local PageMemoryMeter* t_meter __attribute__((tls_model("initial-exec"))) = nullptr;

void Refuse(PageMemoryMeter& meter) {
  meter.exceeded = true;
  // Stays refused, whatever is freed after.
  meter.limit = INT64_MIN / 2;
  IScriptException* error;
  {
    // The error is made outside the bound: its text is memory too.
    Exempt exempt;
    error = new IScriptExceptionImpl("out of memory");
  }
  throw error;
}

void GrowWithRoom(std::string& text, size_t more) {
  // Asks for at least double the old room, and checks one byte more for the string's terminating
  // zero: capacity 100, size 90, 20 more gives room 200, checked as 201.
  const size_t room = std::max(text.size() + more, 2 * text.capacity());
  CheckRoom(room + 1);
  text.reserve(room);
}

PageMemoryMeter* Bind(PageMemoryMeter* meter) {
  PageMemoryMeter* previous = t_meter;
  t_meter = meter;
  return previous;
}

Binding::Binding(PageMemoryMeter* meter) : bound_(meter != nullptr) {
  if (!bound_) return;
  slotPrevious_ = Bind(meter);
  counterPrevious_ = platform::BindAllocationMeter(meter);
}

Binding::~Binding() {
  if (!bound_) return;
  platform::BindAllocationMeter(counterPrevious_);
  Bind(slotPrevious_);
}

}  // namespace page_memory
