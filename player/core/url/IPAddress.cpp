/*
 * Recognises IP address hosts by trying the system's IPv4 parser, then its IPv6 one.
 */
#include "player/core/url/IPAddress.h"

#include <arpa/inet.h>

namespace coreplayer {

bool parseIPAddress(std::string_view text, std::string* canonical)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // INET6_ADDRSTRLEN counts the terminating zero, so at most 45 characters pass. The copy below
    // is needed because inet_pton reads a zero-terminated string, which a string_view need not be.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return false;
    std::string zeroTerminated(text);
    unsigned char address[16];
    int family = AF_INET;
    if (inet_pton(AF_INET, zeroTerminated.c_str(), address) != 1) {
        family = AF_INET6;
        if (inet_pton(AF_INET6, zeroTerminated.c_str(), address) != 1)
            return false;
    }
    if (canonical) {
        char printed[INET6_ADDRSTRLEN];
        if (!inet_ntop(family, address, printed, sizeof printed))
            return false;
        *canonical = printed;
    }
    return true;
}

} // namespace coreplayer
