// The application server's root as hosts call it, by position: initialise with a root
// folder, start, empty the page caches, stop, and read the running state.
#pragma once

#include <cstdint>

#include "common/visibility.h"

class VY_SHARED vyws {
 public:
  static constexpr uint8_t kPreviewHost = 1;

  // Keeps the folder (with a trailing separator) as the server's root folder. Flag
  // kPreviewHost (the designer's own server) listens on 127.0.0.1 only; 0 on every
  // local address.
  virtual void Init(const char* rootFolder, uint8_t flag) = 0;
  // 1 when the server runs, 0 when it could not start.
  virtual int32_t Start() = 0;
  // False before the first start.
  virtual bool ClearCache() = 0;
  virtual void Stop() = 0;
  // 0 running, 1 stopped.
  virtual int32_t GetStatus() = 0;
  // The port the running server listens on, the one the system picked when the settings
  // ask for 0; 0 when it does not run.
  virtual int32_t GetPort() = 0;

 protected:
  // The root is a static object of the library; hosts never free it.
  virtual ~vyws() = default;
};

using GetVywsFunction = vyws* (*)();
VY_EXPORT vyws* get_vyws();
