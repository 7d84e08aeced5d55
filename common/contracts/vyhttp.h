// The HTTP server's contracts, called by position from other libraries: the root that the
// host configures and starts, the request handed to its callbacks, and the request's stores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/page_memory.h"
#include "common/visibility.h"

// An ordered map of texts, keys in ascending byte order and matched byte for byte.
class VY_SHARED vyhttp_key_value {
 public:
  virtual int32_t GetCount() = 0;
  // Null past the end.
  virtual const char* GetKey(int32_t index) = 0;
  virtual const char* GetValue(int32_t index) = 0;
  // Null for an absent or empty name, or when no key matches.
  virtual const char* Get(const char* name) = 0;
  virtual void Set(const char* name, const char* value) = 0;
  virtual void Remove(const char* name) = 0;
  virtual void Clear() = 0;

 protected:
  // The stores belong to their request.
  virtual ~vyhttp_key_value() = default;
};

// A counted, growable byte buffer; its data carries no terminating zero.
class VY_SHARED vyhttp_buffer {
 public:
  virtual void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // Null while empty.
  virtual char* GetData() = 0;
  virtual int32_t GetLength() = 0;
  // Room for size bytes in all; 0 releases the block and empties the buffer. 0 on
  // success, 1 when memory runs out.
  virtual int32_t Reserve(int32_t size) = 0;
  virtual void Append(const void* data, int32_t length) = 0;

 protected:
  // Declared here because the slot order puts the destructor before the counting.
  virtual ~vyhttp_buffer() = default;

 public:
  virtual int32_t AddRef() = 0;
  virtual void Release() = 0;
};

// An open file whose bytes a response sends from the file system instead of a body, so
// that they are never copied through memory. Counted: a response holds it until sent.
class VY_SHARED vyhttp_file {
 public:
  virtual int GetDescriptor() = 0;
  // The whole file mapped read-only, or null when its bytes go out with sendfile.
  virtual const char* GetMapping() = 0;

 protected:
  virtual ~vyhttp_file() = default;

 public:
  virtual int32_t AddRef() = 0;
  virtual void Release() = 0;
};

// One request and its response. Texts it returns live as long as the request.
class VY_SHARED vyhttp_request {
 public:
  virtual const char* GetMethod() = 0;
  virtual const char* GetPath() = 0;
  virtual const char* GetUrl() = 0;
  virtual const char* GetAppName() = 0;
  virtual void SetAppName(const char* name) = 0;
  virtual const char* GetClientIP() = 0;
  virtual int32_t GetClientPort() = 0;
  virtual void SetDropConnection() = 0;
  virtual const char* GetFilePath() = 0;
  virtual vyhttp_key_value* GetHeaders() = 0;
  virtual vyhttp_key_value* GetQueryParams() = 0;
  virtual vyhttp_key_value* GetFormParams() = 0;
  virtual vyhttp_key_value* GetCookies() = 0;
  // Reserved slot; always null.
  virtual void* GetReserved() = 0;
  virtual vyhttp_key_value* GetResponseHeaders() = 0;
  virtual void SetCookie(const char* name, const char* value) = 0;
  virtual void AddRemovedName(const char* name) = 0;
  virtual void SetStatus(int32_t code) = 0;
  virtual int32_t GetStatus() = 0;
  virtual vyhttp_buffer* GetBody() = 0;
  virtual void SetText(const char* text) = 0;
  virtual void BuildResponse() = 0;

 protected:
  // The server deletes its requests.
  virtual ~vyhttp_request() = default;

 public:
  // The response ends with the first length bytes of the file, sent after the body's bytes;
  // the "Content-Length" the handler sets must count them. Should the file turn out shorter
  // while it is sent, the connection closes rather than answer short.
  virtual void SetBodyFile(vyhttp_file* file, int64_t length) = 0;
};

// The size of the block a path converter writes the file path into.
constexpr int kVyhttpFilePathSize = 261;

// The host's callbacks, called concurrently on worker threads; while a quick handler is
// installed, the path converter and the log handler are also called on the threads that own
// the connections, so they must not block either.
// 0 when the handler filled in the response.
using FileHandler = int32_t (*)(vyhttp_request* request);
// 0 when the file path was written (or a redirect prepared); else a refusal, answered
// with the status and headers the converter set.
using PathConverter = int32_t (*)(vyhttp_request* request, const char* path, char* filePath);
// Kind 1 an error, 2 a request a file handler answered ("visit").
using LogHandler = void (*)(vyhttp_request* request, int32_t kind, const char* text);
using HttpAllocFunction = void* (*)(size_t size);
using HttpReleaseFunction = void (*)(void* block);

class VY_SHARED vyhttp {
 public:
  virtual void SetAllocator(HttpAllocFunction alloc, HttpReleaseFunction release) = 0;
  virtual void SetPathConverter(PathConverter converter) = 0;
  // Ignored for an absent extension, one longer than 127 characters, or a full table.
  virtual void AddFileHandler(const char* extension, FileHandler handler) = 0;
  virtual void SetLogHandler(LogHandler handler) = 0;
  // 0 when the server runs, 1 when it could not start. The text is the dotted IPv4
  // address to listen on; empty or null for every local address.
  virtual int32_t Start(const char* text, int32_t port) = 0;
  virtual void Stop() = 0;

 protected:
  // The root is a static object of the library; hosts never free it.
  virtual ~vyhttp() = default;

 public:
  // A second form of the handler added for the extension, which the server may try on the
  // thread that owns the connection, sparing the hop to a worker, for a request without a
  // body that no unanswered request of its connection precedes. It must not block: 0 when
  // it answered the request, anything else leaves the request untouched for the handler on
  // a worker. Ignored for an extension with no handler.
  virtual void SetQuickFileHandler(const char* extension, FileHandler handler) = 0;
  // For the next Start: how long Stop, once nothing more is accepted, lets the requests
  // already handed to workers finish and send their answers (no other request runs) before
  // every connection closes. 0 (or less) closes them at once.
  virtual void SetStopWait(int32_t milliseconds) = 0;
  // The port of the last successful Start, the one the system picked when it was given 0;
  // 0 before any.
  virtual int32_t GetListenPort() = 0;
  // What the library makes for a request on this thread (the cookies a page sets) asks the
  // bound of meter (null: none) until bound again; gives back the meter it asked before.
  virtual PageMemoryMeter* BindPageMemory(PageMemoryMeter* meter) = 0;
  // For the next Start: how long Stop, before that wait, keeps a kept-alive connection with
  // nothing running open after its last activity for one more request, answered with
  // "Connection: close". 0 (or less) closes such connections at once.
  virtual void SetStopIdle(int32_t milliseconds) = 0;
  // For the next Start: non-zero marks every cookie the responses set "secure", for a
  // server that clients reach only through TLS.
  virtual void SetSecureCookies(int32_t secure) = 0;
};

using GetVyhttpFunction = vyhttp* (*)();
VY_EXPORT vyhttp* get_vyhttp();
