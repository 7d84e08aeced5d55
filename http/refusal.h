// The answer to a request the server will not serve, sent before the connection closes.
#pragma once

#include <cstdint>

#include "http/socket_buffer.h"

// The status line, "Connection: close" and an empty body. False when memory runs out.
bool WriteRefusal(CSocketBuffer& response, int32_t status);
