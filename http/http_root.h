// The library's root: the host's hooks and the server it starts and stops.
#pragma once

#include "common/contracts/vyhttp.h"
#include "http/http_core.h"
#include "http/http_hooks.h"
#include "http/http_limits.h"

class CHttp : public vyhttp {
 public:
  CHttp() : core_(&hooks_) {}
  // The host stops the server before it unloads the library; this is the last resort.
  ~CHttp() override { core_.Stop(); }
  CHttp(const CHttp&) = delete;
  CHttp& operator=(const CHttp&) = delete;

  void SetAllocator(HttpAllocFunction alloc, HttpReleaseFunction release) override;
  void SetPathConverter(PathConverter converter) override { hooks_.converter = converter; }
  void AddFileHandler(const char* extension, FileHandler handler) override {
    hooks_.handlers.Add(extension, handler);
  }
  void SetLogHandler(LogHandler handler) override { hooks_.log = handler; }
  void SetQuickFileHandler(const char* extension, FileHandler handler) override {
    hooks_.handlers.SetQuick(extension, handler);
  }
  void SetStopWait(int32_t milliseconds) override {
    limits_.stopWaitMs = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0;
  }
  int32_t Start(const char* text, int32_t port) override;
  void Stop() override;
  int32_t GetListenPort() override { return core_.GetPort(); }
  PageMemoryMeter* BindPageMemory(PageMemoryMeter* meter) override { return page_memory::Bind(meter); }
  void SetStopIdle(int32_t milliseconds) override {
    limits_.stopIdleMs = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0;
  }
  void SetSecureCookies(int32_t secure) override { hooks_.secureCookies = secure != 0; }

  // Before Start: the limits of the next run.
  void SetLimits(const HttpLimits& limits) { limits_ = limits; }
  // The bound port, useful when 0 was asked for.
  int32_t GetPort() const { return core_.GetPort(); }

 private:
  friend struct HttpTestAccess;

  HttpHooks hooks_;
  HttpLimits limits_;
  CHttpCore core_;
};

CHttp* VyhttpRoot();
