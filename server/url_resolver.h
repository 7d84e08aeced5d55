// The path converter VyHttp calls for every request: from the decoded URL path to a file
// of an application's folder, or a prepared redirect, 404 or 403.
#pragma once

#include <cstdint>

#include "common/contracts/vyhttp.h"
#include "server/vy_app.h"

// Results: 0 file path written (or redirect prepared); 1 no leading "/"; 2 no application,
// or a page and its compiled file both missing; 3 no default file, a missing file, or a
// path refused as unsafe or too long; 4 an application named without its final "/" while
// no domain is configured; 5 an extension the application does not serve.
int32_t ResolveUrl(vyhttp_request* request, const char* path, char* filePath);

// The extension (any case) against the application's upper-case set; "vyi" never passes.
bool CheckExtensionAllowed(const CVyApp& app, const char* extension);
