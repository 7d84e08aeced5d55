/*
 * Copies the attributes of the server configuration body into ServerSettings. Each key is read
 * only when it is present, so an absent key keeps the value the settings already had. Several keys
 * clamp or replace values that are not positive. ResetSettings restores the defaults but keeps
 * initFlag, and StopIdleMs and StopWaitMs give milliseconds capped at INT32_MAX.
 */
#include "server/server_settings.h"

#include <climits>

#include "common/value_conversions.h"

namespace {

// Numbers read base 10 after optional blanks and a sign; no digits give 0.
bool ReadNumber(const SConfig::SBody& body, const char* key, int32_t* value) {
  sstring text = body.GetAttr(key);
  // A null text means the key is absent: the caller's value stays unchanged and false is returned.
  if (text.get() == nullptr) return false;
  *value = text.ToInt();
  return true;
}

// The same in 64 bits, for sizes of files: clamped to the 64-bit range, not the 32-bit one.
bool ReadLargeNumber(const SConfig::SBody& body, const char* key, int64_t* value) {
  sstring text = body.GetAttr(key);
  if (text.get() == nullptr) return false;
  *value = TextToInt64(text.c_str());
  return true;
}

bool ReadText(const SConfig::SBody& body, const char* key, sstring* value) {
  sstring text = body.GetAttr(key);
  if (text.get() == nullptr) return false;
  *value = text;
  return true;
}

bool ReadFlag(const SConfig::SBody& body, const char* key, bool* value) {
  int32_t number = 0;
  if (!ReadNumber(body, key, &number)) return false;
  *value = number != 0;
  return true;
}

sobject<SConfig::SBody> FindChild(const SConfig::SBody& body, const char* name) {
  for (int32_t i = 0; i < body.GetChildCount(); ++i) {
    sobject<SConfig::SBody> child = body.GetChild(i);
    if (child->GetName() == name) return child;
  }
  return {};
}

}  // namespace

void LoadSettings(ServerSettings& settings, const SConfig::SBody& server) {
  ReadText(server, "welcome", &settings.welcome);
  ReadNumber(server, "sessiontimeout", &settings.sessionTimeout);
  ReadFlag(server, "enablelog", &settings.loggingEnabled);
  ReadFlag(server, "logvisit", &settings.visitLogging);
  // The visitdb child is read only when logvisit is set, so with visit logging off the earlier
  // connection fields stay.
  if (settings.visitLogging) {
    if (sobject<SConfig::SBody> visit = FindChild(server, "visitdb")) {
      settings.visitServer = visit->GetAttr("server");
      settings.visitDatabase = visit->GetAttr("db");
      settings.visitUser = visit->GetAttr("user");
      settings.visitPassword = visit->GetAttr("password");
    }
  }
  ReadNumber(server, "visitqueuelimit", &settings.visitQueueLimit);
  // This check runs whether or not the key was read, so a zero left from before also becomes the
  // default.
  if (settings.visitQueueLimit < 1) settings.visitQueueLimit = kDefaultVisitQueueLimit;
  ReadNumber(server, "port", &settings.port);
  ReadText(server, "bindaddress", &settings.bindAddress);
  int32_t stopIdle = 0;
  if (ReadNumber(server, "stopidle", &stopIdle)) settings.stopIdleSeconds = stopIdle > 0 ? stopIdle : 0;
  ReadFlag(server, "securecookies", &settings.secureCookies);
  ReadNumber(server, "maxioworker", &settings.ioWorkers);
  ReadNumber(server, "maxlogicworker", &settings.logicWorkers);
  ReadText(server, "logpath", &settings.logFolder);
  ReadNumber(server, "logqueuelimit", &settings.logQueue.lines);
  if (settings.logQueue.lines < 1) settings.logQueue.lines = kDefaultLogQueueLimit;
  int32_t logQueueBytes = 0;
  if (ReadNumber(server, "logqueuebytes", &logQueueBytes)) {
    // Unlike logqueuelimit, this value is corrected only when the key is present; 0 or less gives
    // the default.
    settings.logQueue.bytes = logQueueBytes > 0 ? logQueueBytes : kDefaultLogQueueBytes;
  }
  ReadText(server, "sessionpath", &settings.sessionFolder);
  sstring domain;
  if (ReadText(server, "domain", &domain)) {
    std::vector<sstring> pieces;
    // For example "a.com;;b.com" splits into three pieces, and the empty middle one is skipped.
    // Pieces are appended to any domains already held.
    domain.Split(";", pieces);
    // An empty piece would make a redirect to "http:///".
    for (const sstring& piece : pieces) {
      if (!piece.empty()) settings.domains.push_back(piece);
    }
  }
  int32_t fileIdle = 0;
  // For fileidle, 0 or less means the default, unlike pagetimeout and pagememory, where it means
  // 0.
  if (ReadNumber(server, "fileidle", &fileIdle)) settings.fileIdleSeconds = fileIdle > 0 ? fileIdle : kDefaultFileIdleSeconds;
  int32_t pageTimeout = 0;
  if (ReadNumber(server, "pagetimeout", &pageTimeout)) settings.pageTimeout = pageTimeout > 0 ? pageTimeout : 0;
  int32_t pageMemory = 0;
  if (ReadNumber(server, "pagememory", &pageMemory)) settings.pageMemoryMiB = pageMemory > 0 ? pageMemory : 0;
  // Files go from the disk to the socket at 64-bit offsets: any size a file system holds.
  int64_t maxFileSize = 0;
  // A size of 0 or less leaves the previous maximum.
  if (ReadLargeNumber(server, "maxfilesize", &maxFileSize) && maxFileSize > 0) settings.maxFileSize = maxFileSize;
}

void ResetSettings(ServerSettings& settings) {
  const uint8_t initFlag = settings.initFlag;
  // Assigning a fresh ServerSettings resets every field, so initFlag is saved around it.
  settings = ServerSettings();
  settings.initFlag = initFlag;
}

int32_t StopIdleMs(const ServerSettings& settings) {
  // For example, 3000000 seconds would overflow when multiplied by 1000, so it yields INT32_MAX.
  return settings.stopIdleSeconds < INT32_MAX / 1000 ? settings.stopIdleSeconds * 1000 : INT32_MAX;
}

int32_t StopWaitMs(const ServerSettings& settings) {
  constexpr int32_t kSendingMs = 2000;
  const int32_t seconds = settings.pageTimeout > 0 ? settings.pageTimeout : kDefaultPageTimeout;
  // A pageTimeout of 0 takes the default. A timeout of 30 seconds gives 32000 ms, with kSendingMs
  // added on top.
  return seconds < (INT32_MAX - kSendingMs) / 1000 ? seconds * 1000 + kSendingMs : INT32_MAX;
}
