// The server's settings: the "server" body of "VYAS.cfg", the MIME table and the
// applications. Written only by a start, read by the worker threads without a lock.
#pragma once

#include <cstdint>
#include <vector>

#include "common/counted.h"
#include "common/sconfig.h"
#include "common/sstring.h"
#include "server/daily_log.h"
#include "server/mime_types.h"
#include "server/script_page_handler.h"
#include "server/static_file_handler.h"
#include "server/vy_app.h"

// Large enough for any site's images and downloads. Files go from the disk to the socket,
// so the bound is the site's choice rather than a memory guard.
constexpr int64_t kDefaultMaxFileSize = 256 * 1024 * 1024;

constexpr int32_t kDefaultPageTimeout = 30;
constexpr int32_t kDefaultFileIdleSeconds = 60;
constexpr int32_t kDefaultPageMemoryMiB = 256;
// Visit rows a stall of a busy site's visit database may leave waiting (200 requests a
// second for 50 s).
constexpr int32_t kDefaultVisitQueueLimit = 10000;

struct ServerSettings {
  sstring visitServer;
  sstring visitDatabase;
  sstring visitUser;
  sstring visitPassword;
  sstring welcome;
  int32_t sessionTimeout = 0;
  int32_t ioWorkers = 2;
  int32_t logicWorkers = 2;
  bool loggingEnabled = true;
  bool visitLogging = false;
  // Visit rows waiting for the visit database; later ones are dropped and counted.
  int32_t visitQueueLimit = kDefaultVisitQueueLimit;
  int32_t port = 80;
  // Dotted IPv4 address to listen on; empty for every address.
  sstring bindAddress;
  // Seconds a stopping server keeps an idle kept-alive connection for one more request.
  int32_t stopIdleSeconds = 0;
  // Clients reach the server only through TLS: its cookies are marked "secure".
  bool secureCookies = false;
  sstring logFolder;
  // Entries, and bytes of their texts, the daily log keeps while its file cannot be written.
  LogQueueLimit logQueue;
  std::vector<sstring> domains;
  sstring sessionFolder;
  // Seconds a static file kept open may go unused before it is closed.
  int32_t fileIdleSeconds = kDefaultFileIdleSeconds;
  // Files above it get the error page.
  int64_t maxFileSize = kDefaultMaxFileSize;
  // Seconds a page may run before it ends with an error; 0 for no limit.
  int32_t pageTimeout = kDefaultPageTimeout;
  // Megabytes (MiB) a page's output and the values it makes may take before it ends with
  // "out of memory"; 0 for no bound.
  int32_t pageMemoryMiB = kDefaultPageMemoryMiB;
  std::vector<MimeEntry> mimeTypes;
  std::vector<sobject<CVyApp>> applications;
  CFileHandlerVy scriptHandler;
  CFileHandlerDefault staticHandler;
  uint8_t initFlag = 0;
};

// Reads the keys of the "server" body; a key that is absent keeps its value.
void LoadSettings(ServerSettings& settings, const SConfig::SBody& server);
// Back to the defaults of a new record, releasing the lists and the applications.
void ResetSettings(ServerSettings& settings);
// How long a stop lets the pages already running finish and send their answers: their time
// limit (the default one when pages have none) and a little more for the sending.
int32_t StopWaitMs(const ServerSettings& settings);
int32_t StopIdleMs(const ServerSettings& settings);
