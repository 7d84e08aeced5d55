// Drives VyBase objects the way the engine does: through their script operations.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/script_exception.h"
#include "common/script_object.h"
#include "common/vm_data.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#else
#include <malloc.h>
#endif

namespace base_test {

// The message of the exception object the action throws; "" when it throws none.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (IScriptException* e) {
    e->AddRef();
    std::string message = e->GetDescription() ? e->GetDescription() : "";
    e->Release();
    return message;
  }
  return "";
}

inline VmDataImpl Str(const char* text) {
  sstring s(text);
  return VmDataImpl(VmString(s.get()));
}

inline std::string Text(const _vm_data& v) { return ValueText(v).c_str(); }

// Results are owned by the value returned, as the engine owns what it receives.
inline VmDataImpl CallMethod(IScriptObject* o, const char* name, std::vector<VmDataImpl> args = {}) {
  _vm_data out = VmNull();
  o->Call(&out, name, static_cast<int32_t>(args.size()), args.empty() ? nullptr : args.data());
  return VmDataImpl(out);
}

inline VmDataImpl GetProperty(IScriptObject* o, const char* name) {
  _vm_data out = VmNull();
  o->GetProp(&out, name);
  return VmDataImpl(out);
}

inline VmDataImpl GetIndex(IScriptCollection* c, const _vm_data& key) {
  _vm_data out = VmNull();
  c->GetArrayProp(&out, key);
  return VmDataImpl(out);
}

inline std::string TextForm(IScriptObject* o) {
  sstring s;
  s.AssignPointer(o->ToString());
  return s.c_str();
}

// Runs the cycle 100,000 times and expects no memory left behind by it.
inline void ExpectNoLeakOverCycles(const std::function<void()>& cycle, int cycles = 100000) {
  // Lets one-time caches settle before measuring, and the allocator's per-thread
  // free lists, which count as used memory and fill over the first few cycles.
  for (int i = 0; i < 3; ++i) cycle();
#if defined(__SANITIZE_ADDRESS__)
  for (int i = 0; i < cycles; ++i) cycle();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#else
  size_t before = mallinfo2().uordblks;
  for (int i = 0; i < cycles; ++i) cycle();
  EXPECT_EQ(mallinfo2().uordblks, before);
#endif
}

}  // namespace base_test
