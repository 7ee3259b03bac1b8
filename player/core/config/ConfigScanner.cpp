#include "player/core/config/ConfigScanner.h"

#include "base/text/charsets/PlatformTextConversion.h"
#include "base/text/strings/CStringUtils.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"

#include <cstring>
#include <limits>
#include <vector>

namespace coreplayer {

namespace {

const char* skipToValue(ConfigValue value)
{
    const char* p = value.position;
    while (p < value.end && (*p == ' ' || *p == '='))
        ++p;
    return p;
}

bool startsWith(const char* p, const char* end, std::string_view word)
{
    return size_t(end - p) >= word.size() && memcmp(p, word.data(), word.size()) == 0;
}

bool startsTrue(const char* p, const char* end)
{
    return startsWith(p, end, "1") || startsWith(p, end, "true") || startsWith(p, end, "yes");
}

// The digit's value in radix 10 or 16, or -1.
int digitValue(char c, int radix)
{
    int value = base::hexDigitValue(uint8_t(c));
    return value < radix ? value : -1;
}

// Takes ownership of a VMPI_alloc text.
std::string adoptText(char* text)
{
    if (!text)
        return std::string();
    std::string out(text);
    VMPI_free(text);
    return out;
}

} // namespace

bool parseConfigBool(ConfigValue value)
{
    return startsTrue(skipToValue(value), value.end);
}

int32_t parseConfigInt(ConfigValue value, int radix)
{
    const char* p = skipToValue(value);
    while (p < value.end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < value.end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int64_t magnitude = 0;
    constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (int digit; p < value.end && (digit = digitValue(*p, radix)) >= 0; ++p) {
        magnitude = magnitude * radix + digit;
        if (magnitude > kCap)
            magnitude = kCap;
    }
    int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return int32_t(result);
}

std::string parseConfigString(ConfigValue value)
{
    const char* start = skipToValue(value);
    const char* p = start;
    while (p < value.end && *p && *p != '\n' && *p != '\r')
        ++p;
    while (p > start && p[-1] == ' ')
        --p;
    return std::string(start, p);
}

VerboseFlags parseVerboseFlags(ConfigValue value)
{
    static constexpr struct {
        std::string_view word;
        uint32_t bit;
    } kWords[] = {
        { "parse", 0x40000000 }, { "verify", 0x20000000 }, { "interp", 0x10000000 },
        { "traits", 0x4000000 }, { "builtins", 0x80000000 }, { "execpolicy", 0x2000000 },
    };
    VerboseFlags flags;
    const char* p = skipToValue(value);
    if (startsTrue(p, value.end)) {
        flags.bits = 0xFFFFFFFFu;
        return flags;
    }
    auto isControl = [](char c) { return uint8_t(c) < 0x20; };
    while (p < value.end && !isControl(*p)) {
        for (const auto& entry : kWords) {
            if (startsWith(p, value.end, entry.word))
                flags.bits |= entry.bit;
        }
        flags.memStats |= startsWith(p, value.end, "memstats");
        flags.sweep |= startsWith(p, value.end, "sweep");
        flags.occupancy |= startsWith(p, value.end, "occupancy");
        while (p < value.end && !isControl(*p) && *p != ',')
            ++p;
        if (p < value.end && *p == ',')
            ++p;
    }
    return flags;
}

std::string decodeConfigText(const uint8_t* bytes, size_t length)
{
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return std::string(reinterpret_cast<const char*>(bytes) + 3, length - 3);
    if (length >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        bool bigEndian = bytes[0] == 0xFE;
        std::vector<uint16_t> units;
        units.reserve((length - 2) / 2 + 1);
        for (size_t at = 2; at + 1 < length; at += 2) {
            uint16_t unit = bigEndian ? uint16_t(bytes[at] << 8 | bytes[at + 1]) : uint16_t(bytes[at + 1] << 8 | bytes[at]);
            if (!unit)
                break;
            units.push_back(unit);
        }
        units.push_back(0);
        return adoptText(base::utf16ToUTF8Alloc(units.data(), false));
    }
    // The system code page works on a zero-terminated text, which also ends
    // the scan: bytes after a zero byte are never looked at.
    std::string text(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
    return adoptText(base::convertCodePageToUTF8(text.c_str(), base::TextKind::SystemEncoding, false));
}

} // namespace coreplayer
