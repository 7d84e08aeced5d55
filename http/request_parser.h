// Turning the raw bytes of one framed request into its parts, in place.
#pragma once

#include "http/http_hooks.h"
#include "http/http_key_value.h"
#include "http/socket_request.h"

// Failed: malformed (answered 400); refused: answered with what the path converter set.
enum class ParseOutcome { kParsed, kRefused, kFailed, kUnsupportedVersion };

// Failures and refusals are reported through the log handler (kind 1).
ParseOutcome ParseRequest(CSocketRequest& request, const HttpHooks& hooks);
// Pairs of key "=" value joined by "&": keys lower-cased, values decoded, the last of a
// repeated key kept.
void ParseParams(const char* text, CHttpKeyValue& store);
bool ParseHeaders(CSocketRequest& request, const HttpHooks& hooks);
void ParseCookies(CSocketRequest& request);
