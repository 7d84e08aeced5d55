// Static files: the file with its content type, modification time and a day's cache
// lifetime, or 304 when the client's copy is current.
#pragma once

#include "server/file_handler.h"

class CFileHandlerDefault : public IFileHandler {
 public:
  void Handle(vyhttp_request* request) override;
};
