#include "server/static_file_handler.h"

#include <strings.h>

#include <charconv>
#include <ctime>

#include "server/error_page.h"
#include "server/file_utils.h"
#include "server/http_date.h"
#include "server/resolved_file.h"
#include "server/server_state.h"

namespace {

// The client's copy is current when the file is not later than the date it sent. A date
// that cannot exist counts as absent, and so does one later than the server's clock: the
// client cannot have seen the file at a time still to come.
bool ClientCopyIsCurrent(vyhttp_request* request, int64_t modified) {
  HttpDate date;
  int64_t since = 0;
  return ParseHttpDate(request->GetHeaders()->Get("If-Modified-Since"), &date) &&
         HttpDateToSeconds(date, &since) && modified <= since && since <= static_cast<int64_t>(std::time(nullptr));
}

int64_t MaxFileSize() {
  ServerSettings* settings = Settings();
  return settings != nullptr ? settings->maxFileSize : kDefaultMaxFileSize;
}

void SetLength(vyhttp_key_value* headers, int64_t length) {
  char text[24];
  *std::to_chars(text, text + sizeof text - 1, length).ptr = 0;
  headers->Set("Content-Length", text);
}

}  // namespace

void CFileHandlerDefault::Handle(vyhttp_request* request) {
  // The time, the size and the bytes sent all come from the one file opened here.
  sobject<OpenStaticFile> file = files_->Open(request->GetFilePath());
  if (!file) {
    SendErrorPage(request, "open file failed");
    return;
  }
  if (!ClientCopyIsCurrent(request, file->ModifiedSeconds()) && file->Size() > MaxFileSize()) {
    SendErrorPage(request, "file too large");
    return;
  }
  Answer(request, *file);
}

bool CFileHandlerDefault::HandleQuick(vyhttp_request* request) {
  if (Settings() == nullptr) return false;
  // Only a file kept open already: opening and mapping one may wait on the disk.
  // The resolver looked at the file just before, on this thread: its look decides whether
  // the kept one is current, with no second look.
  struct stat seen {};
  const bool resolved = TakeResolvedFile(request, request->GetFilePath(), &seen);
  sobject<OpenStaticFile> file =
      resolved ? files_->FindSeen(TakenSystemPath(), seen) : files_->FindCurrent(request->GetFilePath());
  if (!file || file->Size() > MaxFileSize()) return false;
  Answer(request, *file);
  return true;
}

void CFileHandlerDefault::Answer(vyhttp_request* request, OpenStaticFile& file) {
  // Headers are set in the order they are written, which spares the store a sort.
  vyhttp_key_value* headers = request->GetResponseHeaders();
  if (ClientCopyIsCurrent(request, file.ModifiedSeconds())) {
    request->SetStatus(304);
    headers->Set("Cache-Control", "max-age=300");
    headers->Set("Connection", "keep-alive");
    headers->Set("Content-Length", "0");
    headers->Set("Last-Modified", file.LastModifiedText());
    headers->Set("Server", kServerName);
    return;
  }
  char extension[kExtensionSize];
  GetFileExtension(request->GetFilePath(), extension);
  ServerSettings* settings = Settings();
  const bool head = strcasecmp(request->GetMethod(), "head") == 0;
  request->SetStatus(200);
  headers->Set("Cache-Control", "max-age=86400");
  headers->Set("Connection", "keep-alive");
  // The bytes go from the file to the socket when the response is sent.
  const int64_t length = head ? 0 : file.Size();
  SetLength(headers, length);
  headers->Set("Content-Type", settings != nullptr ? GetMimeType(settings->mimeTypes, extension) : "text/plain");
  headers->Set("Last-Modified", file.LastModifiedText());
  headers->Set("Server", kServerName);
  request->SetBodyFile(&file, length);
}
