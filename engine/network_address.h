#pragma once
// A network printer's address as the workshop configuration writes it.

#include <string>

namespace kamuro {

inline constexpr int kDefaultPrinterPort = 9100;

struct NetworkAddress {
    std::string host;
    int port = kDefaultPrinterPort;
};

// "host", "host:port" or "host:port:anything"; the port is 9100 when it is
// missing, not a number or 0. A port outside 0 ... 65535 is passed on as
// written, and the host refuses it naming the number.
NetworkAddress networkAddress(const std::string& target);

} // namespace kamuro
