#include "common/page_memory.h"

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

PageMemoryMeter* Bind(PageMemoryMeter* meter) {
  PageMemoryMeter* previous = t_meter;
  t_meter = meter;
  return previous;
}

}  // namespace page_memory
