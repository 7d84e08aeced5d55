#include "platform/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/codepage.h"

namespace platform {
namespace {

// Never destroyed: libraries may trace while the process is shutting down.
struct SinkState {
  std::mutex mutex;
  TraceSink sink;
};

// Constant-initialised, so asking whether to trace allocates nothing: a library that
// traced nothing leaves no state behind when it is unloaded.
std::atomic<bool> g_sinkInstalled{false};

// Built in static storage rather than on the heap: a library unloaded with its copy of
// this state would otherwise leave the block unreachable, a leak to the leak checker.
SinkState& State() {
  alignas(SinkState) static unsigned char storage[sizeof(SinkState)];
  static SinkState* state = new (storage) SinkState;
  return *state;
}

bool EnabledByEnvironment() {
  static const bool enabled = [] {
    const char* value = std::getenv("VY_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

// The terminal reads UTF-8, and the debugger output ended no line by itself.
void WriteToStderr(const std::string& line) {
  std::string text = AnsiToUtf8(line);
  if (text.empty() || text.back() != '\n') text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void Emit(const std::string& line) {
  SinkState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.sink) {
    state.sink(line);
    return;
  }
  WriteToStderr(line);
}

std::string FormatV(const char* format, va_list args) {
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(n);
  return text;
}

}  // namespace

bool TraceEnabled() {
  return g_sinkInstalled.load(std::memory_order_relaxed) || EnabledByEnvironment();
}

void Trace(const char* format, ...) {
  if (!TraceEnabled() || format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string line = FormatV(format, args);
  va_end(args);
  Emit(line);
}

void TraceText(const char* text) {
  if (!TraceEnabled() || text == nullptr) return;
  Emit(text);
}

void SetTraceSink(TraceSink sink) {
  SinkState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  g_sinkInstalled.store(static_cast<bool>(sink), std::memory_order_relaxed);
  state.sink = std::move(sink);
}

}  // namespace platform
