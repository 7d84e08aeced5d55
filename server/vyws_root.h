// The server's root: loads the libraries it works with, and starts and stops the server
// for its host.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/contracts/vyws.h"
#include "common/xmodule.h"
#include "server/session_sweep.h"

class CVyWS final : public vyws {
 public:
  // Loads the sibling libraries beside the library holding anchor.
  explicit CVyWS(const void* anchor);
  ~CVyWS() override;
  CVyWS(const CVyWS&) = delete;
  CVyWS& operator=(const CVyWS&) = delete;

  void Init(const char* rootFolder, uint8_t flag) override;
  int32_t Start() override;
  bool ClearCache() override;
  void Stop() override;
  int32_t GetStatus() override { return status_.load(); }
  int32_t GetPort() override;

 private:
  XModule baseLibrary_;
  XModule dbLibrary_;
  XModule encryptLibrary_;
  XModule scriptLibrary_;
  XModule httpLibrary_;
  std::atomic<int32_t> status_{1};
  uint8_t initFlag_ = 0;
  SessionCheckThread sweep_;
};
