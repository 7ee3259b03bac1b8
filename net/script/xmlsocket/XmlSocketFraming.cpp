/*
 * Cuts a byte stream into messages at zero bytes, in two forms: a scan that only returns positions
 * in the caller's buffer, and a feed that collects the unfinished message itself and passes
 * finished ones to a sink. The feed decodes each message on the way out unless it is set to pass
 * them on raw.
 */
#include "net/script/xmlsocket/XmlSocketFraming.h"

#include "player/core/urlvars/VariableUnescape.h"
#include "vm/core/unicode/UtfConversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace coreplayer {

namespace {

// UTF-16 of 'bytes' as UTF-8. An odd last byte pairs with the message's
// terminating zero: FF FE 41 00 is "A".
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    // Rounded up, so three bytes make two units and the last one takes a zero as its missing half.
    std::vector<char16_t> units((bytes.size() + 1) / 2);
    for (size_t i = 0; i < units.size(); ++i) {
        auto first = uint8_t(bytes[2 * i]);
        auto second = 2 * i + 1 < bytes.size() ? uint8_t(bytes[2 * i + 1]) : uint8_t(0);
        units[i] = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    int32_t count = int32_t(units.size());
    // The first call, without a buffer, only measures; the second converts into a string of that
    // size.
    int32_t needed = qorex::convertUtf16ToUtf8(units.data(), count, nullptr, 0);
    if (needed <= 0)
        return {};
    std::string out(size_t(needed), '\0');
    int32_t written = qorex::convertUtf16ToUtf8(units.data(), count, out.data(), needed);
    out.resize(written > 0 ? size_t(written) : 0);
    return out;
}

} // namespace

std::string decodeXmlSocketMessage(std::string_view bytes, bool useCodePage)
{
    // A byte-order mark outranks the code-page switch and is stripped from the text.
    if (bytes.size() >= 2) {
        auto first = uint8_t(bytes[0]), second = uint8_t(bytes[1]);
        if (first == 0xFE && second == 0xFF)
            return utf16ToUtf8(bytes.substr(2), true);
        if (first == 0xFF && second == 0xFE)
            return utf16ToUtf8(bytes.substr(2), false);
    }
    if (useCodePage)
        return codePageToUTF8(bytes);
    return std::string(bytes);
}

ScriptFrameScan scanScriptFrames(const uint8_t* buffer, size_t length, size_t scanned, size_t maxMessageBytes)
{
    ScriptFrameScan scan;
    size_t start = 0;
    // The search skips bytes already known to hold no zero, but the first message still starts at
    // 0. For "ab", zero, "cd" with 2 scanned, the message is start 0, length 3; keepFrom is 3 and
    // scanned becomes 2.
    size_t at = std::min(scanned, length);
    while (at < length) {
        const auto* zero = static_cast<const uint8_t*>(std::memchr(buffer + at, 0, length - at));
        if (!zero)
            break;
        const size_t end = size_t(zero - buffer) + 1;
        scan.messages.push_back({ start, end - start });
        start = end;
        at = end;
    }
    scan.keepFrom = start;
    scan.scanned = length - start;
    scan.overflowed = scan.scanned > maxMessageBytes;
    return scan;
}

bool XmlSocketFraming::feed(const uint8_t* bytes, size_t count, bool useCodePage)
{
    if (m_overflowed)
        return false;
    const uint8_t* end = bytes + count;
    while (bytes < end) {
        const auto* zero = static_cast<const uint8_t*>(std::memchr(bytes, 0, size_t(end - bytes)));
        size_t run = size_t((zero ? zero : end) - bytes);
        // Pending bytes never exceed the cap, so the subtraction cannot wrap. A message of exactly
        // the cap still passes.
        if (run > m_maxMessageBytes - m_pending.size()) {
            m_overflowed = true;
            std::string().swap(m_pending);
            return false;
        }
        m_pending.append(reinterpret_cast<const char*>(bytes), run);
        if (!zero)
            break;
        // The sink may run script: the message leaves the buffer first.
        std::string message;
        message.swap(m_pending);
        m_sink(m_undecoded ? message : decodeXmlSocketMessage(message, useCodePage));
        bytes = zero + 1;
    }
    return true;
}

} // namespace coreplayer
