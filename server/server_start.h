// Starting and stopping the server: reading the configuration and the MIME table, and
// registering the handlers, the path converter and the event callback with VyHttp.
#pragma once

#include <cstdint>

#include "common/contracts/vyhttp.h"
#include "server/server_settings.h"

// Steps of a start up to VyHttp: "VYAS.cfg", the applications, "mime_types.txt" and the
// folders of sessions and of the daily log. False when a start must fail.
bool LoadServerFiles(ServerSettings& settings);
bool StartServer();
void StopServer();

// Registered with VyHttp; both report the request as handled whatever the handler did.
int32_t HandleStaticRequest(vyhttp_request* request);
int32_t HandleScriptRequest(vyhttp_request* request);
// The static handler's quick form: 0 when a file kept open answered the request.
int32_t HandleStaticRequestQuick(vyhttp_request* request);
// Kind 0 information, 1 an error, 2 a request answered.
void OnServerEvent(vyhttp_request* request, int32_t kind, const char* text);
