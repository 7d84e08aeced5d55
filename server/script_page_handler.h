// Script pages (".vyh" and ".aspx"): the compiled page from the application's cache, from
// the compiled file beside the source, or compiled from the source; run with the request's
// session and sent as UTF-8 with a byte-order mark.
#pragma once

#include "server/file_handler.h"

class CFileHandlerVy : public IFileHandler {
 public:
  void Handle(vyhttp_request* request) override;
};
