#include "player/core/services/AssetUsageRecord.h"

#include "base/text/numbertext/NumberWriting.h"
#include "base/text/strings/CStringUtils.h"

#include <array>

namespace coreplayer {

bool isUpperHex(std::string_view text, size_t digits)
{
    if (text.size() != digits)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string upperHex(const uint8_t* bytes, size_t length)
{
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(base::hexDigitUpper(bytes[i] >> 4));
        out.push_back(base::hexDigitUpper(bytes[i]));
    }
    return out;
}

namespace {

// The value of the leading decimal digits: a '.' ends them as any other
// character does.
double leadingDigits(std::string_view field)
{
    double value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

std::optional<AssetUsageRecord> parseAssetUsageRecord(std::string_view bytes, std::string_view stem)
{
    bytes = bytes.substr(0, AssetUsageRecord::kMaxBytes);
    // Each field ends at its zero byte; a field cut off by the end of what
    // was read ends there.
    std::array<std::string_view, 5> fields;
    size_t count = 0;
    size_t start = 0;
    while (count < fields.size() && start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        fields[count++] = bytes.substr(start, end - start);
        start = end + 1;
    }
    if (count < 4 || fields[3] != stem || !isUpperHex(fields[3], AssetUsageRecord::kDigestDigits))
        return std::nullopt;
    AssetUsageRecord record;
    record.shared = !fields[0].empty() && fields[0] != "0";
    record.time = leadingDigits(fields[1]);
    const double uses = leadingDigits(fields[2]);
    record.count = uses > 2147483647.0 ? 2147483647 : int32_t(uses);
    record.name = std::string(fields[3]);
    if (count == 5 && isUpperHex(fields[4], AssetUsageRecord::kUrlHashDigits))
        record.urlHash = std::string(fields[4]);
    return record;
}

std::string formatAssetUsageRecord(const AssetUsageRecord& record)
{
    std::string out;
    out += record.shared ? '1' : '0';
    out += '\0';
    out += base::numberToString(record.time);
    out += '\0';
    out += std::to_string(record.count);
    out += '\0';
    out += record.name;
    out += '\0';
    // The hash is the one optional field: it is left out when the record
    // would not fit in the bytes read back (a use count of many digits).
    if (!record.urlHash.empty() && out.size() + record.urlHash.size() + 1 <= AssetUsageRecord::kMaxBytes) {
        out += record.urlHash;
        out += '\0';
    }
    return out;
}

} // namespace coreplayer
