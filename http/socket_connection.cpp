/*
 * Turns an accepted socket into a connection and tears it down. Close runs again from the
 * destructor, and setting the socket to -1 makes that second run skip the socket.
 */
#include "http/socket_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

CSocketConnection::CSocketConnection(uint64_t id_, int socket_, const char* address_, int32_t port_, uint32_t now)
    : id(id_), socket(socket_), address{}, port(port_), lastActivity(now) {
  // At most 39 bytes are copied, so the zeroed address always keeps its terminator.
  std::strncpy(address, address_, sizeof address - 1);
}

CSocketConnection::~CSocketConnection() { Close(); }

void CSocketConnection::Close() {
  if (socket >= 0) {
    shutdown(socket, SHUT_RDWR);
    close(socket);
    socket = -1;
  }
  for (Slot& slot : pending) delete slot.request;
  pending.clear();
}
