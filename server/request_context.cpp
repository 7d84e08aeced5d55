#include "server/request_context.h"

#include "platform/file.h"
#include "server/session_file.h"
#include "server/session_id.h"

namespace {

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
  if (!body_) body_ = new SConfig::SBody(kSessionBodyName);
  body_->SetAttr(LowerKey(key), value);
  changed_ = true;
}

SessionWrite RequestContext::End() {
  SessionWrite written = SessionWrite::kDone;
  if (ended_) return written;
  if (!sessionId_.empty()) {
    const sstring path = SessionFilePath();
    if (removed_) {
      platform::DeleteFile(path.c_str());
    } else if (changed_) {
      page_memory::Checked checked(meter_);
      written = WriteSessionFile(path.c_str(), body_.get());
    } else {
      TouchSessionFile(path.c_str());
    }
  }
  Leave();
  return written;
}

void RequestContext::Leave() {
  ended_ = true;
  if (t_context == this) t_context = nullptr;
  connection_.Reset();
  sessionId_.Reset();
  body_.Reset();
}
