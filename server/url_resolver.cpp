#include "server/url_resolver.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/url_bytes.h"
#include "platform/codepage.h"
#include "platform/letter_case.h"
#include "platform/trace.h"
#include "server/file_handler.h"
#include "server/file_utils.h"
#include "server/html_text.h"
#include "server/resolved_file.h"
#include "server/server_state.h"

namespace {

constexpr size_t kMaxFilePath = kVyhttpFilePathSize - 1;

enum Result : int32_t {
  kResolved = 0,
  kNoLeadingSlash = 1,
  kNoApplication = 2,
  kNoFile = 3,
  kRedirectWithoutDomain = 4,
  kExtensionRefused = 5,
};

int32_t Refuse(vyhttp_request* request, int32_t status, int32_t result) {
  request->SetStatus(status);
  vyhttp_key_value* headers = request->GetResponseHeaders();
  headers->Set("Content-Type", "text/html; charset=UTF-8");
  headers->Set("Server", kServerName);
  headers->Set("Content-Length", "0");
  return result;
}

// The path as decoded holds a zero byte ("%00", or "%p0" since a non-digit counts as its
// own value): the decoded text the server is given ends there and would name another file.
bool DecodesToZeroByte(const char* url) {
  const size_t length = std::strcspn(url, "?");
  std::string bytes(length, '\0');
  bytes.resize(DecodeUrlBytes(url, length, bytes.data()));
  return bytes.find('\0') != std::string::npos;
}

// One spelling for every way of writing a path that begins with "/": repeated "/" and "."
// segments go (a final one leaves the path ending in "/"), so that what is keyed by the
// path (kept files, compiled pages) holds one entry per file. False for a ".." segment.
bool MakeCanonical(std::string& path) {
  // Most paths hold neither: one look at each "/" and the byte after it.
  size_t at = 0;
  while ((at = path.find('/', at)) != std::string::npos && at + 1 < path.size() && path[at + 1] != '/' &&
         path[at + 1] != '.') {
    ++at;
  }
  if (at == std::string::npos || at + 1 == path.size()) return true;
  std::string canonical;
  canonical.reserve(path.size());
  bool endsInFolder = false;
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view segment(path.data() + start, end - start);
    if (segment == "..") return false;
    endsInFolder = segment.empty() || segment == ".";
    if (!endsInFolder) {
      canonical += '/';
      canonical += segment;
    }
    start = end + 1;
  }
  if (endsInFolder || canonical.empty()) canonical += '/';
  path.swap(canonical);
  return true;
}

void SetLength(vyhttp_key_value* headers, size_t length) {
  char text[24];
  std::snprintf(text, sizeof text, "%zu", length);
  headers->Set("Content-Length", text);
}

// The port the server listens on: the one the system picked when the settings give 0.
int32_t ListeningPort(const ServerSettings& settings) {
  vyhttp* http = Roots().http;
  const int32_t port = http != nullptr ? http->GetListenPort() : 0;
  return port > 0 ? port : settings.port;
}

// Printable bytes a URL path cannot carry as they are, whatever character they end: a browser
// reads "\\" as "/", "#" starts a fragment and "?" a query; the rest are no URL characters.
constexpr char kUnsafeInPath[] = "\"#<>?[\\]^`{|}";

// The path as the client wrote it when it begins with "/", so that the redirect names it in
// the same escapes; else the decoded path, escaped again ("%" and "+" too, which decoding
// reads). Every byte a header or a path cannot carry as it is, the second byte of a
// character included, is escaped either way.
std::string LocationPath(vyhttp_request* request, const std::string& decodedPath) {
  std::string_view url = request->GetUrl();
  url = url.substr(0, url.find('?'));
  if (!url.empty() && url[0] == '/') return EscapeUrlBytes(url, kUnsafeInPath);
  return EscapeUrlBytes(decodedPath, std::string(kUnsafeInPath) + "%+");
}

// To the URL path with "/" added, the query kept.
int32_t Redirect(vyhttp_request* request, const ServerSettings& settings, const std::string& decodedPath,
                 const std::string& appName) {
  request->SetStatus(301);
  if (settings.domains.empty()) {
    // A bare 301 without a length would keep a kept-alive client waiting.
    request->GetResponseHeaders()->Set("Content-Length", "0");
    return kRedirectWithoutDomain;
  }
  std::string location = "http://";
  location += settings.domains.front().c_str();
  const int32_t port = ListeningPort(settings);
  if (port != 80) {
    location += ':';
    location += std::to_string(port);
  }
  location += LocationPath(request, decodedPath);
  location += '/';
  if (const char* query = std::strchr(request->GetUrl(), '?')) location += EscapeUrlBytes(query);

  const std::string page = "<html><head><title>文档已移动</title></head>\r\n"
                           "<body><h1>对象已移动</h1>可在<a HREF=\"" +
                           EscapeHtml(location) + "\">此处</a>找到该文档</body></html>";
  const std::string body = platform::AnsiToUtf8(page);
  request->GetBody()->Append(body.data(), static_cast<int32_t>(body.size()));
  vyhttp_key_value* headers = request->GetResponseHeaders();
  headers->Set("Content-Type", "text/html; charset=UTF-8");
  headers->Set("Location", location.c_str());
  headers->Set("Server", kServerName);
  SetLength(headers, body.size());
  request->SetAppName(appName.c_str());
  return kResolved;
}

bool IsPageExtension(const char* extension) {
  return strcasecmp(extension, "vyh") == 0 || strcasecmp(extension, "aspx") == 0;
}

// Kept per thread and reused: every request is resolved, most with no allocation.
struct ResolveTexts {
  std::string path;
  std::string file;
};

// Found once by each caller: the compiler would reach for a thread-local object of a loaded
// library again after every call, and each reach is a call itself.
[[gnu::noinline]] ResolveTexts& ThreadTexts() {
  thread_local ResolveTexts texts;
  return texts;
}

// False when the path does not fit the block: a cut path would name another file.
bool CopyPath(const std::string& path, char* filePath) {
  if (path.size() > kMaxFilePath) return false;
  std::memcpy(filePath, path.c_str(), path.size() + 1);
  return true;
}

// Whether the folder (which ends in "/") holds one of the application's default documents;
// the first goes into the file path unless that is null. Default documents are not held to
// the allowed extensions.
bool DefaultFileOf(vyhttp_request* request, const CVyApp& app, const std::string& folder, char* filePath) {
  for (const sstring& name : app.GetDefaultFiles()) {
    std::string candidate = folder + name.c_str();
    platform::ToForwardSlashes(candidate);
    if (LookForRequest(request, candidate.c_str()) != PathKind::kFile) continue;
    if (filePath == nullptr || CopyPath(candidate, filePath)) return true;
  }
  return false;
}

// A page address that names no file (another letter case or the other extension of a page)
// becomes the page's source when it is in lower case, the address's own extension first;
// else, when the page's compiled file exists, the one name for all its addresses (unless
// something else has that name), under which the handler finds a source of another letter
// case or runs the compiled file alone. False when the page has neither.
bool PageOfAddress(vyhttp_request* request, std::string& file, const char* extension) {
  const bool aspx = strcasecmp(extension, "aspx") == 0;
  const std::string stem = file.substr(0, static_cast<size_t>(extension - file.c_str()));
  bool nameFree = true;
  for (const char* spelling : {aspx ? "aspx" : "vyh", aspx ? "vyh" : "aspx"}) {
    const std::string source = stem + spelling;
    if (source == file) continue;
    const PathKind kind = LookForRequest(request, source.c_str());
    if (kind == PathKind::kFile) {
      file = source;
      return true;
    }
    if (kind != PathKind::kNothing && std::strcmp(spelling, "vyh") == 0) nameFree = false;
  }
  ForgetResolvedFile();
  if (!FileExists((stem + "vyhc").c_str())) return false;
  if (nameFree) file = stem + "vyh";
  return true;
}

}  // namespace

bool CheckExtensionAllowed(const CVyApp& app, const char* extension) {
  std::string upper = extension != nullptr ? extension : "";
  platform::ChangeCase(upper, platform::LetterCase::kUpper, upper.data());
  if (upper == "VYI") {
    platform::TraceText("is vyi!!");
    return false;
  }
  return app.GetAllowedExtensions().count(upper) != 0;
}

int32_t ResolveUrl(vyhttp_request* request, const char* decodedPath, char* filePath) {
  ForgetResolvedFile();
  ServerSettings* settings = Settings();
  if (settings == nullptr) return Refuse(request, 404, kNoApplication);
  ResolveTexts& texts = ThreadTexts();
  std::string& path = texts.path;
  std::string& file = texts.file;
  path.assign(decodedPath != nullptr ? decodedPath : "");
  platform::ToForwardSlashes(path);
  if (path.empty() || path[0] != '/') return Refuse(request, 404, kNoLeadingSlash);
  if (!MakeCanonical(path) || DecodesToZeroByte(request->GetUrl())) return Refuse(request, 404, kNoFile);

  const size_t slash = path.find('/', 1);
  CVyApp* app = nullptr;
  std::string appName;
  std::string_view rest;
  if (slash != std::string::npos) {
    const std::string segment = path.substr(1, slash - 1);
    app = FindApp(settings->applications, segment.c_str());
    if (app != nullptr) {
      appName = segment;
      rest = std::string_view(path).substr(slash);
    } else {
      rest = std::string_view(path).substr(1);
    }
  } else if (path.size() > 1 && FindApp(settings->applications, path.c_str() + 1) != nullptr) {
    return Redirect(request, *settings, path, path.substr(1));
  } else {
    rest = std::string_view(path).substr(1);
  }
  if (app == nullptr) app = FindApp(settings->applications, "");
  // An application without a folder would serve from the file system's root.
  if (app == nullptr || *app->GetPath() == 0) return Refuse(request, 404, kNoApplication);
  request->SetAppName(appName.c_str());

  file.assign(app->GetPath());
  if (file.back() != '/' && file.back() != '\\') file += '/';
  file += !rest.empty() && rest[0] == '/' ? rest.substr(1) : rest;
  platform::ToForwardSlashes(file);
  if (file.size() > kMaxFilePath) return Refuse(request, 404, kNoFile);

  if (file.back() == '/') {
    if (DefaultFileOf(request, *app, file, filePath)) return kResolved;
    return Refuse(request, 404, kNoFile);
  }

  const PathKind kind = LookForRequest(request, file.c_str());
  if (kind == PathKind::kFolder) {
    // Named without its final "/": sent there, as an application is, when it has a page to show.
    file += '/';
    if (!DefaultFileOf(request, *app, file, nullptr)) return Refuse(request, 404, kNoFile);
    ForgetResolvedFile();
    return Redirect(request, *settings, path, appName);
  }
  const char* extension = SplitExtension(file.c_str());
  if (!CheckExtensionAllowed(*app, extension)) return Refuse(request, 403, kExtensionRefused);
  if (kind == PathKind::kFile) {
    CopyPath(file, filePath);
    return kResolved;
  }
  if (IsPageExtension(extension)) {
    if (!PageOfAddress(request, file, extension)) return Refuse(request, 404, kNoApplication);
    return CopyPath(file, filePath) ? kResolved : Refuse(request, 404, kNoFile);
  }
  return Refuse(request, 404, kNoFile);
}
