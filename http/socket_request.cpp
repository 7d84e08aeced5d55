#include "http/socket_request.h"

#include <cstring>
#include <string>

#include "common/page_memory.h"
#include "http/cookie_text.h"
#include "http/request_parser.h"

CSocketRequest::CSocketRequest()
    : data_(new CSocketBuffer), body_(new CSocketBuffer), response_(new CSocketBuffer) {}

void CSocketRequest::SetCookie(const char* name, const char* value) {
  removedCookies_.Remove(name);
  // The value it replaces leaves the head. Given back before the new one is asked for: should
  // the bound refuse it, the page fails for good and no later ask passes anyway.
  GiveBackHeadCopy(name);
  std::string utf8;
  const std::string_view text = CookieText(value, utf8);
  const size_t length = EncodedCookieLength(text);
  // Encoded now, once, where it is kept, while the page that sets it runs under its bound;
  // the answer's head copies it once more after the page, so that copy counts from now on.
  page_memory::CheckRoom(2 * length + 1);
  responseCookies_.SetWritten(name, length, [&](char* to) { WriteEncodedCookie(text, to); });
  page_memory::Charge(length);
}

void CSocketRequest::AddRemovedName(const char* name) {
  GiveBackHeadCopy(name);
  responseCookies_.Remove(name);
  removedCookies_.Set(name, "");
}

void CSocketRequest::GiveBackHeadCopy(const char* name) {
  // Cookies are set only while a page runs, each counted then for its copy in the head.
  if (const char* value = responseCookies_.Get(name)) page_memory::GiveBack(std::strlen(value));
}

void CSocketRequest::ParseForm() {
  formPending_ = false;
  // The request data keeps a zero byte after its end, so the body reads as text.
  ParseParams(data_->GetData() + bodyStart_, formParams_);
  share_.Set(data_->GetLength() + static_cast<int64_t>(formParams_.HeldBytes()));
}

void CSocketRequest::SetClient(const char* address, int32_t port) {
  std::strncpy(clientIp_, address != nullptr ? address : "", sizeof clientIp_ - 1);
  clientPort_ = port;
}

bool CSocketRequest::Recycle() {
  if (data_->IsShared() || body_->IsShared() || response_->IsShared()) return false;
  data_->Empty();
  body_->Empty();
  response_->Empty();
  jobId_ = 0;
  connectionId_ = 0;
  loopIndex_ = 0;
  method_ = nullptr;
  // The blocks stay for the next texts; an empty text reads as none.
  for (HttpBlock* block : {&path_, &url_, &filePath_}) {
    if (!block->empty()) block->get()[0] = 0;
  }
  headerStart_ = -1;
  bodyStart_ = -1;
  appName_.clear();
  for (CHttpKeyValue* store : {&headers_, &queryParams_, &formParams_, &cookies_, &responseHeaders_,
                               &responseCookies_, &removedCookies_}) {
    store->Clear();
  }
  clientIp_[0] = 0;
  clientPort_ = 0;
  status_ = 200;
  text_.Reset();
  bodyFile_.Reset();
  bodyFileLength_ = 0;
  drop_ = false;
  closeAfter_ = false;
  clientCloses_ = false;
  secureCookies_ = false;
  parsed_ = false;
  hasBody_ = false;
  formPending_ = false;
  share_.Set(0);
  next = nullptr;
  return true;
}
