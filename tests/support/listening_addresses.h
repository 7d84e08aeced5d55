// Where a server under test listens, as the kernel lists it.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

// The local addresses (hex, as the kernel lists them: "0100007F" is 127.0.0.1) of the IPv4
// sockets listening on the port.
inline std::vector<std::string> ListeningAddresses(int port) {
  std::ifstream table("/proc/net/tcp");
  std::vector<std::string> addresses;
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = local.find(':');
    if (state != "0A" || colon == std::string::npos) continue;
    if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) addresses.push_back(local.substr(0, colon));
  }
  return addresses;
}

}  // namespace test_support
