// Static files: the file with its content type, modification time and a day's cache
// lifetime, or 304 when the client's copy is current.
#pragma once

#include <memory>

#include "server/file_handler.h"
#include "server/static_file_cache.h"

class CFileHandlerDefault : public IFileHandler {
 public:
  void Handle(vyhttp_request* request) override;
  // On the thread that owns the connection: answers only from a file kept open and still
  // current, else false with the request untouched.
  bool HandleQuick(vyhttp_request* request);
  // Keeps at most so many files open for later requests, each while used within the idle time.
  void KeepFiles(size_t capacity, uint32_t idleMs) { files_->StartSweep(capacity, idleMs); }
  // Closes the files kept open for later requests and stops their clock.
  void ForgetFiles() { files_->StopSweep(); }

 private:
  void Answer(vyhttp_request* request, OpenStaticFile& file);

  // Shared, so that the settings record holding the handler can be assigned.
  std::shared_ptr<StaticFileCache> files_ = std::make_shared<StaticFileCache>();
};
