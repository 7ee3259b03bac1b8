// Arbitrary bytes through the UTF-8 decoders: counting and writing agree,
// lenient decoding never fails, and what the encoder makes of the units
// decodes strictly to the same units (lone surrogates becoming U+FFFD).

#include "fuzz/support/FuzzCheck.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qorex;

namespace {

std::vector<char16_t> decode(const char* bytes, int32_t size, bool strict)
{
    int32_t needed = convertUtf8ToUtf16(bytes, size, nullptr, 0, strict);
    if (needed < 0)
        return { 0xFFFF, 0xFFFF, 0xFFFF };   // marks failure; never a real result of these sizes
    std::vector<char16_t> units(static_cast<size_t>(needed) + 1);
    fuzz::fuzzCheck(convertUtf8ToUtf16(bytes, size, units.data(), needed, strict) == needed);
    if (needed > 0)
        fuzz::fuzzCheck(convertUtf8ToUtf16(bytes, size, units.data(), needed - 1, strict) == -1);
    units.resize(static_cast<size_t>(needed));
    return units;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    int32_t count = static_cast<int32_t>(size);

    int32_t strictNeeded = convertUtf8ToUtf16(bytes, count, nullptr, 0, true);
    std::vector<char16_t> lenient = decode(bytes, count, false);
    fuzz::fuzzCheck(convertUtf8ToUtf16(bytes, count, nullptr, 0, false) >= 0);
    fuzz::fuzzCheck(lenient.size() <= size);
    if (strictNeeded >= 0)
        fuzz::fuzzCheck(decode(bytes, count, true) == lenient);

    // Units back to UTF-8, which is always well formed.
    int32_t unitCount = static_cast<int32_t>(lenient.size());
    int32_t needed = convertUtf16ToUtf8(lenient.data(), unitCount, nullptr, 0);
    fuzz::fuzzCheck(needed >= 0);
    std::vector<char> utf8(static_cast<size_t>(needed) + 1);
    fuzz::fuzzCheck(convertUtf16ToUtf8(lenient.data(), unitCount, utf8.data(), needed) == needed);
    std::vector<char16_t> again = decode(utf8.data(), needed, true);
    fuzz::fuzzCheck(again.size() == lenient.size());
    for (size_t i = 0; i < lenient.size(); ++i) {
        char16_t u = lenient[i];
        bool high = u >= 0xD800 && u <= 0xDBFF;
        bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && i + 1 < lenient.size() && lenient[i + 1] >= 0xDC00 && lenient[i + 1] <= 0xDFFF) {
            fuzz::fuzzCheck(again[i] == u && again[i + 1] == lenient[i + 1]);
            ++i;
            continue;
        }
        fuzz::fuzzCheck(again[i] == (high || low ? 0xFFFD : u));
    }

    // One character at a time: a valid sequence re-encodes to its own bytes,
    // except that the leads 0xFE and 0xFF read as 0xFC and 0xFD.
    for (int32_t at = 0; at < count; ++at) {
        uint32_t codePoint = 0;
        int32_t length = decodeUtf8Char(bytes + at, count - at, &codePoint, true);
        if (length == 0)
            continue;
        char encoded[6];
        fuzz::fuzzCheck(encodeUtf8Char(codePoint, encoded) == length);
        uint8_t lead = data[at] >= 0xFE ? static_cast<uint8_t>(data[at] - 2) : data[at];
        fuzz::fuzzCheck(static_cast<uint8_t>(encoded[0]) == lead);
        fuzz::fuzzCheck(memcmp(encoded + 1, bytes + at + 1, static_cast<size_t>(length - 1)) == 0);
    }
    return 0;
}
