// The library's root: the host's hooks and the server it starts and stops.
#pragma once

#include "common/contracts/vyhttp.h"
#include "http/http_hooks.h"

class CHttp : public vyhttp {
 public:
  CHttp() = default;
  ~CHttp() override = default;
  CHttp(const CHttp&) = delete;
  CHttp& operator=(const CHttp&) = delete;

  void SetAllocator(HttpAllocFunction alloc, HttpReleaseFunction release) override;
  void SetPathConverter(PathConverter converter) override { hooks_.converter = converter; }
  void AddFileHandler(const char* extension, FileHandler handler) override {
    hooks_.handlers.Add(extension, handler);
  }
  void SetLogHandler(LogHandler handler) override { hooks_.log = handler; }
  int32_t Start(const char* text, int32_t port) override;
  void Stop() override;

  const HttpHooks& Hooks() const { return hooks_; }

 private:
  HttpHooks hooks_;
};

CHttp* VyhttpRoot();
