// XML socket framing over arbitrary bytes, fed in pieces whose sizes the
// input chooses: the messages are the same as from one feed, the pending
// message never passes the cap, and the decoders (UTF-16 either way, code
// page, UTF-8) take any bytes. The script socket's scan of its receive
// buffer runs over the same pieces, keeping only the unfinished message
// between them as its body does: it finds the same messages as one scan of
// everything and as the byte-feed framing, and stops at the same cap.

#include "net/script/xmlsocket/XmlSocketFraming.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr size_t kCap = 64;

// The script scan over 'size' bytes in pieces; the raw messages (with
// their zero bytes). False once the unfinished message passed the cap.
bool scanInPieces(const uint8_t* data, size_t size, size_t piece, std::vector<std::string>& messages)
{
    std::vector<uint8_t> buffer;
    size_t scanned = 0;
    for (size_t at = 0; at < size; at += piece) {
        buffer.insert(buffer.end(), data + at, data + at + std::min(piece, size - at));
        const coreplayer::ScriptFrameScan scan = coreplayer::scanScriptFrames(buffer.data(), buffer.size(), scanned, kCap);
        size_t expected = 0;
        for (const auto& m : scan.messages) {
            if (m.start != expected || m.length == 0 || buffer[m.start + m.length - 1] != 0)
                std::abort();
            messages.emplace_back(reinterpret_cast<const char*>(buffer.data() + m.start), m.length);
            expected = m.start + m.length;
        }
        if (scan.keepFrom != expected || scan.keepFrom + scan.scanned != buffer.size())
            std::abort();
        if (scan.overflowed)
            return false;
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(scan.keepFrom));
        scanned = scan.scanned;
        if (scanned > kCap)
            std::abort();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    bool codePage = data[0] & 1;
    size_t piece = size_t(data[1] % 16) + 1;
    data += 2;
    size -= 2;
    std::vector<std::string> whole, pieces;
    coreplayer::XmlSocketFraming one([&](const std::string& m) { whole.push_back(m); }, kCap);
    coreplayer::XmlSocketFraming many([&](const std::string& m) { pieces.push_back(m); }, kCap);
    bool oneOk = one.feed(data, size, codePage);
    bool manyOk = true;
    for (size_t at = 0; at < size && manyOk; at += piece)
        manyOk = many.feed(data + at, std::min(piece, size - at), codePage);
    if (oneOk != manyOk || whole != pieces || one.pendingBytes() > kCap || many.pendingBytes() > kCap)
        std::abort();

    std::vector<std::string> scripted, scriptedAtOnce;
    const bool scriptOk = scanInPieces(data, size, piece, scripted);
    const bool atOnceOk = scanInPieces(data, size, size ? size : 1, scriptedAtOnce);
    // The pieces never change what the scan finds.
    if (scriptOk && atOnceOk && scripted != scriptedAtOnce)
        std::abort();
    // No message longer than the cap: the scans never stop and see every
    // message the byte feed sees.
    if (oneOk && (!scriptOk || !atOnceOk || scripted.size() != whole.size()))
        std::abort();
    return 0;
}
