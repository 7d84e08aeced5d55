#include "server/static_file_handler.h"

#include <strings.h>

#include <cstdio>
#include <memory>

#include "platform/file.h"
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

// Appends up to size bytes of the file; the count appended.
int64_t AppendFile(int fd, int64_t size, vyhttp_buffer* body) {
  constexpr int64_t kChunk = 64 * 1024;
  auto chunk = std::make_unique<char[]>(kChunk);
  int64_t done = 0;
  while (done < size) {
    int64_t n = platform::ReadFile(fd, chunk.get(), static_cast<size_t>(size - done < kChunk ? size - done : kChunk));
    if (n <= 0) break;
    int32_t before = body->GetLength();
    body->Append(chunk.get(), static_cast<int32_t>(n));
    if (body->GetLength() != before + n) break;
    done += n;
  }
  return done;
}

// Closes the file on every way out of the handler.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { platform::CloseFile(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

void CFileHandlerDefault::Handle(vyhttp_request* request) {
  const char* path = request->GetFilePath();
  char extension[kExtensionSize];
  GetFileExtension(path, extension);
  ServerSettings* settings = Settings();

  int fd = platform::OpenFile(path, true, false, platform::FileCreation::kOpenExisting);
  if (fd < 0) {
    SendErrorPage(request, "open file failed");
    return;
  }
  FileCloser closer(fd);
  int64_t modified = 0;
  if (!platform::GetOpenFileModifiedTime(fd, &modified)) {
    SendErrorPage(request, "Get file time failed");
    return;
  }
  char lastModified[kHttpDateSize];
  FormatHttpDate(modified, lastModified);

  vyhttp_key_value* headers = request->GetResponseHeaders();
  if (ClientCopyIsCurrent(request, modified)) {
    request->SetStatus(304);
    headers->Set("Server", kServerName);
    headers->Set("Content-Length", "0");
    headers->Set("Connection", "keep-alive");
    headers->Set("Cache-Control", "max-age=300");
    headers->Set("Last-Modified", lastModified);
    return;
  }

  const int64_t size = platform::GetFileSize(fd);
  const int32_t limit = settings != nullptr ? settings->maxFileSize : kDefaultMaxFileSize;
  if (size > limit) {
    SendErrorPage(request, "file too large");
    return;
  }
  const bool head = strcasecmp(request->GetMethod(), "head") == 0;
  vyhttp_buffer* body = request->GetBody();
  if (!head && size > 0 && body->Reserve(body->GetLength() + static_cast<int32_t>(size)) != 0) {
    SendErrorPage(request, "not enough memory");
    return;
  }
  request->SetStatus(200);
  headers->Set("Content-Type", settings != nullptr ? GetMimeType(settings->mimeTypes, extension) : "text/plain");
  headers->Set("Server", kServerName);
  headers->Set("Connection", "keep-alive");
  headers->Set("Cache-Control", "max-age=86400");
  headers->Set("Last-Modified", lastModified);
  const int64_t sent = !head && size > 0 ? AppendFile(fd, size, body) : 0;
  SetLength(headers, sent);
}
