// Outside bytes as what an HTTP proxy answers to CONNECT: the reply reader
// takes them in pieces no larger than it asks for (the input's first byte
// caps them). It must stop exactly at the first blank line, never hold more
// than its limit, and give a status only to a complete reply.

#include "fuzz/support/FuzzCheck.h"
#include "net/realtime/rtmp/RtmpProxyReply.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t cap = data[0] % 4 + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr size_t kLimit = 512;
    qnet::RtmpProxyReply reply(kLimit);
    size_t at = 0;
    while (!reply.complete() && !reply.failed() && at < stream.size()) {
        const size_t wanted = reply.bytesWanted();
        fuzz::fuzzCheck(wanted >= 1 && wanted <= 4);
        const size_t n = std::min({ wanted, cap, stream.size() - at });
        reply.take(reinterpret_cast<const uint8_t*>(stream.data() + at), n);
        at += n;
    }
    fuzz::fuzzCheck(reply.text() == stream.substr(0, at));
    fuzz::fuzzCheck(reply.text().size() <= kLimit);
    const size_t end = stream.find("\r\n\r\n");
    if (end != std::string_view::npos && end + 4 <= kLimit) {
        fuzz::fuzzCheck(reply.complete());
        fuzz::fuzzCheck(at == end + 4);
    } else {
        fuzz::fuzzCheck(!reply.complete());
    }
    const int status = reply.statusCode();
    fuzz::fuzzCheck(status >= 0 && status <= 999);
    fuzz::fuzzCheck(reply.complete() || status == 0);
    return 0;
}
