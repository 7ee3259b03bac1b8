// XML socket framing over arbitrary bytes, fed in pieces whose sizes the
// input chooses: the messages are the same as from one feed, the pending
// message never passes the cap, and the decoders (UTF-16 either way, code
// page, UTF-8) take any bytes.

#include "player/host/xmlsocket/XmlSocketFraming.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    bool codePage = data[0] & 1;
    size_t piece = size_t(data[1] % 16) + 1;
    data += 2;
    size -= 2;
    constexpr size_t kCap = 64;
    std::vector<std::string> whole, pieces;
    coreplayer::XmlSocketFraming one([&](const std::string& m) { whole.push_back(m); }, kCap);
    coreplayer::XmlSocketFraming many([&](const std::string& m) { pieces.push_back(m); }, kCap);
    bool oneOk = one.feed(data, size, codePage);
    bool manyOk = true;
    for (size_t at = 0; at < size && manyOk; at += piece)
        manyOk = many.feed(data + at, std::min(piece, size - at), codePage);
    if (oneOk != manyOk || whole != pieces || one.pendingBytes() > kCap || many.pendingBytes() > kCap)
        std::abort();
    return 0;
}
