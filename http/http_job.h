// Executing one request on a worker: parse, convert the path, call the file handler,
// build the response and report the visit.
#pragma once

#include <atomic>

#include "http/http_hooks.h"
#include "http/socket_request.h"

// The text after the last "." of the file path; "*" when a "/" or "\\" (or the start)
// comes first.
const char* FileExtension(const char* filePath);
// Every failure sets the request's drop flag. An answer made once stopping is set says
// "Connection: close": the connection ends after it.
void ExecuteJob(CSocketRequest& request, const HttpHooks& hooks, const std::atomic<bool>* stopping = nullptr);
// ExecuteJob inside the workers' guard: whatever it throws is traced and drops the request.
void RunJob(CSocketRequest& request, const HttpHooks& hooks, const std::atomic<bool>* stopping = nullptr);
// On the network thread, under the same guard: parses the request and answers it when that
// needs no handler or the quick form of its handler answers it. False when it must go on to
// a worker, parsed.
bool TryQuickJob(CSocketRequest& request, const HttpHooks& hooks);
// Before any parsing, from the extension the request line's path names: false when no quick
// form can answer the request, which then goes to a worker unparsed, sparing the network
// thread the parse of a page's request.
bool MayAnswerQuickly(CSocketRequest& request, const HttpHooks& hooks);
