#include "server/static_file_handler.h"

#include <strings.h>

#include <cstdio>

#include "server/error_page.h"
#include "server/file_utils.h"
#include "server/http_date.h"
#include "server/server_state.h"

namespace {

// The client's copy is current when the file is not later than the date it sent. A date
// that cannot exist counts as absent.
bool ClientCopyIsCurrent(vyhttp_request* request, int64_t modified) {
  HttpDate date;
  int64_t since = 0;
  return ParseHttpDate(request->GetHeaders()->Get("If-Modified-Since"), &date) &&
         HttpDateToSeconds(date, &since) && modified <= since;
}

void SetLength(vyhttp_key_value* headers, int64_t length) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(length));
  headers->Set("Content-Length", text);
}

}  // namespace

void CFileHandlerDefault::Handle(vyhttp_request* request) {
  const char* path = request->GetFilePath();
  char extension[kExtensionSize];
  GetFileExtension(path, extension);
  ServerSettings* settings = Settings();

  // The time, the size and the bytes sent all come from the one file opened here.
  sobject<OpenStaticFile> file = files_->Open(path);
  if (!file) {
    SendErrorPage(request, "open file failed");
    return;
  }

  vyhttp_key_value* headers = request->GetResponseHeaders();
  if (ClientCopyIsCurrent(request, file->ModifiedSeconds())) {
    request->SetStatus(304);
    headers->Set("Server", kServerName);
    headers->Set("Content-Length", "0");
    headers->Set("Connection", "keep-alive");
    headers->Set("Cache-Control", "max-age=300");
    headers->Set("Last-Modified", file->LastModifiedText());
    return;
  }

  const int32_t limit = settings != nullptr ? settings->maxFileSize : kDefaultMaxFileSize;
  if (file->Size() > limit) {
    SendErrorPage(request, "file too large");
    return;
  }
  const bool head = strcasecmp(request->GetMethod(), "head") == 0;
  request->SetStatus(200);
  headers->Set("Content-Type", settings != nullptr ? GetMimeType(settings->mimeTypes, extension) : "text/plain");
  headers->Set("Server", kServerName);
  headers->Set("Connection", "keep-alive");
  headers->Set("Cache-Control", "max-age=86400");
  headers->Set("Last-Modified", file->LastModifiedText());
  // The bytes go from the file to the socket when the response is sent.
  const int64_t length = head ? 0 : file->Size();
  SetLength(headers, length);
  request->SetBodyFile(file.get(), length);
}
