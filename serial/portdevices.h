#pragma once

#include <string>

namespace orvessa {

// The device that stands for port number port (1 to 16). The environment
// variable ORVESSA_COM<port> names another device; otherwise on Linux port n
// is /dev/ttyS<n-1>. Empty for a number outside 1 to 16 without a variable.
std::string devicePathForPort(int port);

} // namespace orvessa
