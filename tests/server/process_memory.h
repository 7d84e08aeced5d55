// The memory of another process as the kernel counts it, for tests that hold a server to a
// bound: its resident size and the high-water mark of it, which can be started again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace server_test {

constexpr int64_t kMiB = 1 << 20;

// The sanitizers' own heap (red zones, freed blocks held back) makes the process's size
// say nothing of a bound; the pages must still end and the server go on.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSizesTell = false;
#else
constexpr bool kSizesTell = true;
#endif

// A size line of /proc/PID/status ("VmRSS", "VmHWM") in bytes, or -1.
inline int64_t ProcessBytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1)) * 1024;
  }
  return -1;
}

// The kernel's high-water mark of the process's size starts again from its size now.
inline bool ResetPeak(pid_t pid) {
  std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace server_test
