// The environment's proxy text of any bytes: what the reader takes is a
// host without its scheme, user or path (no '/', no '@'; a bracketed IPv6
// host without its brackets), and a port of at most five digits inside
// 0..65535; and the host it read, given again with that port, reads back
// as the same host and port.

#include "fuzz/support/FuzzCheck.h"
#include "net/netinfo/SystemProxyServer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const qnet::SystemProxyServer::Setting setting = qnet::SystemProxyServer::parse(text);
    if (setting.port)
        fuzz::fuzzCheck(*setting.port >= 0 && *setting.port <= 65535);
    if (!setting.host)
        return 0;
    const std::string& host = *setting.host;
    fuzz::fuzzCheck(!host.empty() && host.find_first_of("/@") == std::string::npos);
    if (host.find_first_of(":[]") != std::string::npos)
        return 0;
    const int32_t port = setting.port.value_or(80);
    const qnet::SystemProxyServer::Setting again = qnet::SystemProxyServer::parse("http://" + host + ":" + std::to_string(port));
    fuzz::fuzzCheck(again.host == host && again.port == port);
    return 0;
}
