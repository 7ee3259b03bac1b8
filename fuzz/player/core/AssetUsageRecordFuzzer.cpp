// Usage records of the cross-domain cache of any bytes: a record is
// accepted only with its file's stem as its name, and an accepted record
// written out (within the bytes read back) and read again gives the same
// fields.

#include "player/core/services/AssetUsageRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using coreplayer::AssetUsageRecord;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The stem: a fixed digest, or the record's own fourth field (so that
    // accepted records are reached too).
    std::string stem(40, 'A');
    size_t start = 0;
    for (int field = 0; field < 3 && start < bytes.size(); ++field) {
        const size_t end = bytes.find('\0', start);
        start = end == std::string_view::npos ? bytes.size() : end + 1;
    }
    if (size % 2 && start < bytes.size())
        stem = std::string(bytes.substr(start, bytes.find('\0', start) - start));
    const auto record = coreplayer::parseAssetUsageRecord(bytes, stem);
    if (!record)
        return 0;
    if (record->name != stem || !coreplayer::isUpperHex(record->name, AssetUsageRecord::kDigestDigits))
        std::abort();
    if (!record->urlHash.empty() && !coreplayer::isUpperHex(record->urlHash, AssetUsageRecord::kUrlHashDigits))
        std::abort();
    if (record->count < 0 || record->time < 0)
        std::abort();
    const std::string written = coreplayer::formatAssetUsageRecord(*record);
    if (written.size() > AssetUsageRecord::kMaxBytes)
        std::abort();
    const auto again = coreplayer::parseAssetUsageRecord(written, stem);
    // The hash may be left out of a record that has no room for it.
    if (!again || again->shared != record->shared || again->count != record->count || again->name != record->name
        || (again->urlHash != record->urlHash && !again->urlHash.empty()) || (record->time < 1e15 && again->time != record->time))
        std::abort();
    return 0;
}
