// One request and its response as they travel between the network thread and a worker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/contracts/vyhttp.h"
#include "common/counted.h"
#include "common/sstring.h"
#include "http/byte_budget.h"
#include "http/http_key_value.h"
#include "http/http_memory.h"
#include "http/socket_buffer.h"

class CSocketRequest : public vyhttp_request {
 public:
  CSocketRequest();
  ~CSocketRequest() override = default;
  CSocketRequest(const CSocketRequest&) = delete;
  CSocketRequest& operator=(const CSocketRequest&) = delete;

  const char* GetMethod() override { return method_ != nullptr ? method_ : ""; }
  const char* GetPath() override { return TextOr(path_); }
  const char* GetUrl() override { return TextOr(url_); }
  const char* GetAppName() override { return appName_.c_str(); }
  // The whole name is kept: a cut name would not find its application.
  void SetAppName(const char* name) override { appName_ = name != nullptr ? name : ""; }
  const char* GetClientIP() override { return clientIp_; }
  int32_t GetClientPort() override { return clientPort_; }
  void SetDropConnection() override { drop_ = true; }
  const char* GetFilePath() override { return TextOr(filePath_); }
  vyhttp_key_value* GetHeaders() override { return &headers_; }
  vyhttp_key_value* GetQueryParams() override { return &queryParams_; }
  vyhttp_key_value* GetFormParams() override { return &FormParams(); }
  vyhttp_key_value* GetCookies() override { return &cookies_; }
  void* GetReserved() override { return nullptr; }
  vyhttp_key_value* GetResponseHeaders() override { return &responseHeaders_; }
  // Setting and removing one name: the later call decides what the client is told.
  void SetCookie(const char* name, const char* value) override;
  void AddRemovedName(const char* name) override;
  void SetStatus(int32_t code) override { status_ = code; }
  int32_t GetStatus() override { return status_; }
  vyhttp_buffer* GetBody() override { return body_.get(); }
  void SetText(const char* text) override { text_ = text; }
  void BuildResponse() override;
  void SetBodyFile(vyhttp_file* file, int64_t length) override {
    bodyFile_ = length > 0 ? file : nullptr;
    bodyFileLength_ = bodyFile_ ? length : 0;
  }

  // Back to a new request's state, keeping the blocks a next request fills again; false
  // when another holder keeps one of its buffers, and the request must be deleted.
  bool Recycle();

  // The server's side: framing, parsing and sending.
  CSocketBuffer& RequestData() { return *data_; }
  CSocketBuffer& Response() { return *response_; }
  CHttpKeyValue& Headers() { return headers_; }
  CHttpKeyValue& QueryParams() { return queryParams_; }
  // A form-encoded body's fields are parsed when first read, by the page that reads them.
  CHttpKeyValue& FormParams() {
    if (formPending_) [[unlikely]] ParseForm();
    return formParams_;
  }
  void SetFormBody() { formPending_ = true; }
  CHttpKeyValue& Cookies() { return cookies_; }
  // The file bytes that follow the response bytes; null when there are none.
  vyhttp_file* BodyFile() const { return bodyFile_.get(); }
  int64_t BodyFileLength() const { return bodyFileLength_; }
  // Everything the client receives for this request.
  int64_t ResponseLength() { return response_->GetLength() + bodyFileLength_; }
  bool IsDropped() const { return drop_; }
  // Parsed on the network thread, before it went on to a worker.
  void SetParsed() { parsed_ = true; }
  bool IsParsed() const { return parsed_; }
  // Only a request without a body may be tried on the network thread.
  void SetHasBody(bool hasBody) { hasBody_ = hasBody; }
  bool HasBody() const { return hasBody_; }
  // The response ends the connection: nothing after it is answered.
  void SetCloseAfter() { closeAfter_ = true; }
  bool ClosesAfter() const { return closeAfter_; }
  // The client ends the connection with this request: its answer says "close".
  void SetClientCloses() { clientCloses_ = true; }
  // The cookies the response sets or removes go out marked "secure".
  void SetSecureCookies(bool secure) { secureCookies_ = secure; }
  // The request's bytes count against the server's budget while the request lives.
  void ChargeTo(const std::shared_ptr<ByteBudget>& budget) {
    share_.Attach(budget);
    share_.Set(data_->GetLength());
  }
  void SetClient(const char* address, int32_t port);
  uint64_t GetJobId() const { return jobId_; }
  uint64_t GetConnectionId() const { return connectionId_; }
  // The network thread that owns the connection.
  int32_t GetLoopIndex() const { return loopIndex_; }
  void SetLoopIndex(int32_t index) { loopIndex_ = index; }
  void SetIds(uint64_t connectionId, uint64_t jobId) {
    connectionId_ = connectionId;
    jobId_ = jobId;
  }
  // What the parser finds; the texts point into the request data.
  void SetMethod(const char* method) { method_ = method; }
  HttpBlock& UrlBlock() { return url_; }
  HttpBlock& PathBlock() { return path_; }
  HttpBlock& FilePathBlock() { return filePath_; }
  int32_t GetHeaderStart() const { return headerStart_; }
  void SetHeaderStart(int32_t offset) { headerStart_ = offset; }
  int32_t GetBodyStart() const { return bodyStart_; }
  void SetBodyStart(int32_t offset) { bodyStart_ = offset; }

  // Links of the worker queues.
  CSocketRequest* next = nullptr;

 private:
  static const char* TextOr(const HttpBlock& block) { return block.empty() ? "" : block.get(); }
  // Parses the body into the form fields, within the page's bound, and counts them with the
  // request's bytes in the server's budget while the request lives.
  void ParseForm();
  // Room in the response for the head at once when its cookies are large.
  void ReserveForLargeCookies();
  // What the page's bound counted for the head's copy of the cookie of that name, if one is
  // set, given back: it will not be in the head.
  void GiveBackHeadCopy(const char* name);

  sobject<CSocketBuffer> data_;
  uint64_t jobId_ = 0;
  uint64_t connectionId_ = 0;
  int32_t loopIndex_ = 0;
  const char* method_ = nullptr;
  HttpBlock path_;
  HttpBlock url_;
  HttpBlock filePath_;
  int32_t headerStart_ = -1;
  int32_t bodyStart_ = -1;
  // A text of its own that keeps its room when reused.
  std::string appName_;
  // Header names are found whatever their letter case: HTTP/2 sends them in lower case.
  CHttpKeyValue headers_{CHttpKeyValue::KeyCase::kIgnored};
  CHttpKeyValue queryParams_;
  CHttpKeyValue formParams_;
  CHttpKeyValue cookies_;
  char clientIp_[40] = {};
  int32_t clientPort_ = 0;
  CHttpKeyValue responseHeaders_;
  CHttpKeyValue responseCookies_;
  // Names only; each goes out as an expired cookie.
  CHttpKeyValue removedCookies_;
  int32_t status_ = 200;
  sstring text_;
  sobject<CSocketBuffer> body_;
  sobject<CSocketBuffer> response_;
  sobject<vyhttp_file> bodyFile_;
  int64_t bodyFileLength_ = 0;
  bool drop_ = false;
  bool closeAfter_ = false;
  bool clientCloses_ = false;
  bool secureCookies_ = false;
  bool parsed_ = false;
  bool hasBody_ = false;
  bool formPending_ = false;
  BudgetShare share_;
};
