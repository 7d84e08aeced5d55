// Script pages (".vyh" and ".aspx"). Until pages are compiled and run here, every page
// gets the error page.
#pragma once

#include "server/file_handler.h"

class CFileHandlerVy : public IFileHandler {
 public:
  void Handle(vyhttp_request* request) override;
};
