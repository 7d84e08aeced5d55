// The server's handlers of a resolved request, one per kind of file.
#pragma once

#include "common/contracts/vyhttp.h"

class IFileHandler {
 public:
  // Fills in the response.
  virtual void Handle(vyhttp_request* request) = 0;
  virtual ~IFileHandler() = default;
};

// The server's name in every response it prepares.
constexpr const char kServerName[] = "Quellmark VYAS 1.0";
