/*
 * Classifies a group specifier text by turning its hexadecimal digits into bytes and walking the
 * length-prefixed options at their front. The first malformed step ends the walk with the answer
 * 0.
 */
#include "net/script/connections/GroupspecText.h"

#include "base/text/strings/CStringUtils.h"

#include <cstdint>
#include <vector>

namespace coreplayer {

namespace {

constexpr uint64_t kPeerToPeerDisabledOption = 0x0d;

// The 7-bit big-endian number at 'bytes[*at]' (high bit: more follows).
bool readVlu(const std::vector<uint8_t>& bytes, size_t* at, uint64_t* out)
{
    uint64_t value = 0;
    // Nine bytes carry at most 63 bits, so the shifts lose nothing. The bytes 0x81 0x00 read as
    // 128; a number cut short, or one still continuing after nine bytes, fails.
    for (int i = 0; i < 9 && *at < bytes.size(); ++i) {
        const uint8_t b = bytes[(*at)++];
        value = (value << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            *out = value;
            return true;
        }
    }
    return false;
}

} // namespace

bool isGroupSpecifierText(const std::string& text) { return text.size() >= 2 && (text[0] == 'G' || text[0] == 'g') && text[1] == ':'; }

int groupspecKind(const std::string& text)
{
    if (text.size() < 2 || text[0] != 'G' || text[1] != ':' || (text.size() - 2) % 2 != 0)
        return 0;
    std::vector<uint8_t> bytes;
    for (size_t i = 2; i < text.size(); i += 2) {
        const int high = base::hexDigitValue(text[i]);
        const int low = base::hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return 0;
        bytes.push_back(uint8_t(high << 4 | low));
    }
    // The header: options (length, then id and value in that many bytes)
    // up to a zero length.
    bool peerToPeerDisabled = false;
    size_t at = 0;
    // "G:010d00" reads length 1, id 0x0d, then length 0, and answers 2; "G:00" answers 1. "G:"
    // alone has no length to read and answers 0.
    for (;;) {
        uint64_t length = 0;
        if (!readVlu(bytes, &at, &length))
            return 0;
        if (length == 0)
            break;
        // Comparing with the bytes left keeps 'end' inside the vector, however large the stated
        // length.
        if (length > bytes.size() - at)
            return 0;
        const size_t end = at + size_t(length);
        uint64_t id = 0;
        if (!readVlu(bytes, &at, &id) || at > end)
            return 0;
        peerToPeerDisabled |= id == kPeerToPeerDisabledOption;
        at = end;
    }
    return peerToPeerDisabled ? 2 : 1;
}

} // namespace coreplayer
