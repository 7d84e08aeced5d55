// What vyas checks in a root folder before it starts the server, so that each bad input
// gets its own message: the server's start only reports that it failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RootCheck {
  bool ok = false;
  std::string problem;  // when not ok
  int32_t port = 80;    // the port the server will listen on
  std::string address;  // its "bindaddress"; empty for every address
  // Applications that will serve nothing, said before the start (which goes on).
  std::vector<std::string> warnings;
};

// The folder must hold a readable "VYAS.cfg" (a regular file) that follows the configuration
// format to its end, and a readable "mime_types.txt".
RootCheck CheckRootFolder(const std::string& folder);

// The text of the last entry of the server's trace file ("\r\n[hh:mm:ss.mmm] text").
std::string LastTraceEntry(const std::string& path);
