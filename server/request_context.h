// The record of one script-page request: its session (a configuration body read from a
// session file), the session id, whether the page changed or removed the session, and the
// request's customer database connection. The worker thread's context slot holds it while
// the page runs, so the session object finds it.
#pragma once

#include "common/contracts/vybase.h"
#include "common/contracts/vydb.h"
#include "common/counted.h"
#include "common/page_memory.h"
#include "common/sconfig.h"
#include "common/sstring.h"
#include "common/xfile.h"
#include "server/session_file.h"

class RequestContext {
 public:
  // Session files lie in sessionFolder; the new context takes the thread's slot. The
  // session is read and written within meter, the page's memory bound (null: none).
  explicit RequestContext(const sstring& sessionFolder, PageMemoryMeter* meter = nullptr);
  // Leaves the slot when End was not reached; the session file is then left alone.
  ~RequestContext();
  RequestContext(const RequestContext&) = delete;
  RequestContext& operator=(const RequestContext&) = delete;

  // The context of the calling thread's running page, or null.
  static RequestContext* Current();

  // Takes that session when the id is a session id and its file can be read; otherwise
  // the context keeps what it had. A session the page's memory bound cannot hold fails with
  // the page's "out of memory".
  void LoadSession(const char* id);
  // A new, empty session under a new id from the helper object; the previous session's
  // file stays as it is. False, with nothing changed, when base is null.
  bool NewSession(vybase* base);
  // The value of the key (ASCII letters compared lower-cased); the null string when
  // absent or without a session.
  sstring GetValue(const char* key) const;
  void SetValue(const char* key, const char* value);
  // Empty when the request has no session.
  const sstring& GetSessionId() const { return sessionId_; }
  void MarkRemoved() { removed_ = true; }

  IConnection* GetConnection() const { return connection_.get(); }
  void SetConnection(IConnection* connection) { connection_ = connection; }

  // The state of the shared script objects "file" and "folder" for this request only; the
  // file is closed when the context goes.
  XFile& SharedFile() { return sharedFile_; }
  sstring& SharedFolderPath() { return sharedFolderPath_; }

  // What End did with the session file.
  struct Ending {
    // False when the page's change (new values, a new session, its removal) is not kept.
    bool saved = true;
    // Why a step failed (session_file.h); 0 when none did. A session only read that could
    // not be touched is saved, with the reason here.
    int error = 0;
  };
  // Deletes the session file when the session was removed, rewrites it when it changed and
  // touches it otherwise; then leaves the slot and lets go of the session.
  Ending End();

 private:
  sstring SessionFilePath() const;
  void Leave();

  sstring sessionFolder_;
  PageMemoryMeter* meter_;
  sobject<SConfig::SBody> body_;
  sstring sessionId_;
  bool changed_ = false;
  bool removed_ = false;
  sobject<IConnection> connection_;
  bool ended_ = false;
  XFile sharedFile_;
  sstring sharedFolderPath_;
};
