// Requests made from raw bytes, and hooks that record what the server reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/http_hooks.h"
#include "http/socket_request.h"

namespace http_test {

inline std::unique_ptr<CSocketRequest> MakeRequest(const std::string& raw) {
  auto request = std::make_unique<CSocketRequest>();
  request->RequestData().Append(raw.data(), static_cast<int32_t>(raw.size()));
  return request;
}

struct Event {
  int kind;
  std::string text;
};

// Plain functions cannot carry state: the events of the running test.
inline std::vector<Event>& Events() {
  static std::vector<Event> events;
  return events;
}

inline void RecordEvent(vyhttp_request*, int32_t kind, const char* text) {
  Events().push_back({kind, text != nullptr ? text : "(null)"});
}

// Accepts every path as "<root><path>" (the decoded path seen last is kept).
inline std::string& LastPath() {
  static std::string path;
  return path;
}

inline int32_t AcceptPath(vyhttp_request*, const char* path, char* filePath) {
  LastPath() = path;
  std::string file = "/www" + std::string(path);
  file.copy(filePath, 260);
  return 0;
}

inline std::string BytesOf(vyhttp_buffer* buffer) {
  return buffer->GetLength() > 0 ? std::string(buffer->GetData(), buffer->GetLength()) : std::string();
}

// Hooks recording every event, with the accepting converter.
inline HttpHooks RecordingHooks() {
  Events().clear();
  LastPath().clear();
  HttpHooks hooks;
  hooks.converter = AcceptPath;
  hooks.log = RecordEvent;
  return hooks;
}

}  // namespace http_test
