/*
 * Holds one request's session and connection, reachable through a thread-local slot that the
 * constructor fills and Leave empties. End deletes, rewrites or touches the session file according
 * to the removed and changed flags, then calls Leave. The destructor only calls Leave, so a
 * context that never reached End writes nothing.
 */
#include "server/request_context.h"

#include <cerrno>

#include "platform/file.h"
#include "server/session_file.h"
#include "server/session_id.h"

namespace {

// Cleared only by the context it points at, so an older context ending on this thread cannot empty
// a newer one's slot.
thread_local RequestContext* t_context = nullptr;

const char kSessionBodyName[] = "session";

sstring LowerKey(const char* key) {
  sstring lower(key);
  lower.ToLower();
  return lower;
}

}  // namespace

RequestContext::RequestContext(const sstring& sessionFolder, PageMemoryMeter* meter)
    : sessionFolder_(sessionFolder), meter_(meter) {
  t_context = this;
}

RequestContext::~RequestContext() {
  if (!ended_) Leave();
}

RequestContext* RequestContext::Current() { return t_context; }

sstring RequestContext::SessionFilePath() const {
  sstring path = sessionFolder_;
  path.AppendText("/");
  return path.AppendString(sessionId_);
}

void RequestContext::LoadSession(const char* id) {
  if (!IsSessionId(id)) return;
  sstring path = sessionFolder_;
  path.AppendText("/");
  path.AppendText(id);
  sobject<SConfig::SBody> body;
  {
    page_memory::Checked checked(meter_);
    // Reading into a local body first means a failed read leaves the previous session and id in
    // place.
    if (!ReadSessionFile(path.c_str(), &body)) return;
  }
  body_ = body;
  sessionId_ = id;
}

bool RequestContext::NewSession(vybase* base) {
  if (base == nullptr) return false;
  sobject<IHelper> helper(base->CreateHelper());
  if (!helper) return false;
  sstring id;
  id.AssignPointer(helper->NewGUID());
  if (id.empty()) return false;
  sessionId_ = id;
  changed_ = true;
  body_ = new SConfig::SBody(kSessionBodyName);
  return true;
}

sstring RequestContext::GetValue(const char* key) const {
  if (!body_) return sstring();
  return body_->GetAttr(LowerKey(key));
}

void RequestContext::SetValue(const char* key, const char* value) {
  // End writes nothing without an id, so values set before any session exists are dropped.
  if (!body_) body_ = new SConfig::SBody(kSessionBodyName);
  body_->SetAttr(LowerKey(key), value);
  changed_ = true;
}

RequestContext::Ending RequestContext::End() {
  Ending ending;
  if (ended_) return ending;
  if (!sessionId_.empty()) {
    const sstring path = SessionFilePath();
    if (removed_) {
      if (!platform::DeleteFile(path.c_str())) ending = {false, errno};
    } else if (changed_) {
      page_memory::Checked checked(meter_);
      const int error = WriteSessionFile(path.c_str(), body_.get());
      ending = {error == 0, error};
    } else {
      // A failed touch keeps saved true and only reports the error.
      ending.error = TouchSessionFile(path.c_str());
    }
  }
  Leave();
  return ending;
}

void RequestContext::Leave() {
  ended_ = true;
  if (t_context == this) t_context = nullptr;
  connection_.Reset();
  sessionId_.Reset();
  body_.Reset();
}
