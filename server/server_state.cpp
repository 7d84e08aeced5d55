/*
 * Keeps the library-wide state in one function-local static: the roots of the loaded libraries,
 * the root folder, the settings record behind an atomic pointer, and the sweep's session folder
 * under its own mutex. CreateSettings makes the record only while the pointer is null, and
 * FreeSettings deletes it. Worker threads reach the record through Settings, while the sweep
 * copies only the folder through ReadSweepSettings.
 */
#include "server/server_state.h"

#include <atomic>
#include <mutex>

namespace {

struct ServerState {
  ServerRoots roots;
  sstring rootFolder;
  // Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
  // finished record.
  std::atomic<ServerSettings*> settings{nullptr};
  std::mutex sweepLock;
  bool sweepStarted = false;
  sstring sweepSessionFolder;
};

// Built on first use: the root touches it while it is built, so the state outlives it.
ServerState& State() {
  static ServerState state;
  return state;
}

}  // namespace

ServerRoots& Roots() { return State().roots; }

const sstring& RootFolder() { return State().rootFolder; }

void SetRootFolder(const char* folder) {
  sstring& root = State().rootFolder;
  root = folder;
  const int length = root.GetLength();
  const char last = length > 0 ? root.c_str()[length - 1] : 0;
  // An empty folder becomes "/", and "site" becomes "site/".
  if (last != '/' && last != '\\') root.AppendText("/");
}

ServerSettings* Settings() { return State().settings.load(std::memory_order_acquire); }

ServerSettings& CreateSettings() {
  if (ServerSettings* settings = Settings()) return *settings;
  auto* settings = new ServerSettings();
  State().settings.store(settings, std::memory_order_release);
  return *settings;
}

void FreeSettings() { delete State().settings.exchange(nullptr, std::memory_order_acq_rel); }

sstring GetSessionPath() {
  ServerSettings* settings = Settings();
  return settings != nullptr ? settings->sessionFolder : sstring();
}

void PublishSweepSettings(const sstring& sessionFolder) {
  ServerState& state = State();
  std::lock_guard<std::mutex> guard(state.sweepLock);
  state.sweepStarted = true;
  state.sweepSessionFolder = sessionFolder;
}

bool ReadSweepSettings(sstring* sessionFolder) {
  ServerState& state = State();
  std::lock_guard<std::mutex> guard(state.sweepLock);
  *sessionFolder = state.sweepSessionFolder;
  return state.sweepStarted;
}
