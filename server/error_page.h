// The server's error page: status 500 with the text made safe for HTML, in the ANSI code page.
#pragma once

#include "common/contracts/vyhttp.h"

// Appends to a body that may already hold an earlier error text, on a line of its own;
// "Content-Length" counts both.
void SendErrorPage(vyhttp_request* request, const char* text);
