#pragma once
// The usage record of a cached library ("<digest>.heu"): five
// zero-terminated text fields, the shared flag ("0" or "1"), the time of
// last use (milliseconds since 1970), the use count, the digest (40
// upper-case hexadecimal digits, the file's own stem) and, when known, the
// hash of the URL it was last used from (64 upper-case hexadecimal digits).
//
// The file comes from disk: any bytes give an answer. A record is accepted
// only when its digest field is exactly its file's stem, so a record can
// never name a file outside its own pair; only the first 130 bytes count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace coreplayer {

struct AssetUsageRecord {
    static constexpr size_t kMaxBytes = 130;
    static constexpr size_t kDigestDigits = 40;
    static constexpr size_t kUrlHashDigits = 64;

    bool shared = false;
    double time = 0;
    int32_t count = 0;
    std::string name;      // the digest's 40 digits
    std::string urlHash;   // 64 digits, or empty
};

// Whether 'text' is exactly 'digits' upper-case hexadecimal digits.
bool isUpperHex(std::string_view text, size_t digits);
// The record in 'bytes' (only the first kMaxBytes are read) of the file
// whose name without ".heu" is 'stem'; none when a field is missing or the
// digest field is not 'stem' as 40 upper-case hexadecimal digits.
std::optional<AssetUsageRecord> parseAssetUsageRecord(std::string_view bytes, std::string_view stem);
// The file's bytes for 'record', at most kMaxBytes of them (the URL hash
// left out when the rest leaves no room for it).
std::string formatAssetUsageRecord(const AssetUsageRecord& record);
// 'bytes' as upper-case hexadecimal digits.
std::string upperHex(const uint8_t* bytes, size_t length);

} // namespace coreplayer
