// Sending a connection's finished responses in request order: the bytes of several
// responses gathered into one send, a file's bytes from its mapping or with sendfile.
#pragma once

#include <sys/types.h>

#include "http/request_pool.h"
#include "http/socket_connection.h"

// One send of what the front responses hold, starting where the last one stopped: the
// count sent, 0 when a file ended before its announced length, or -1 with errno.
ssize_t SendFront(CSocketConnection& connection);

// Counts n more bytes as sent and lets go of the responses now sent whole, to the pool when
// there is one; true when one of them was the connection's last answer.
bool AdvanceSent(CSocketConnection& connection, size_t n, RequestPool* pool = nullptr);
