#pragma once
// The per-user disk cache of signed libraries shared by every site: a
// folder of pairs "<digest>.qvz" (the library) and "<digest>.heu" (its
// usage record, AssetUsageRecord.h), named by the library's 20-byte digest
// as 40 upper-case hexadecimal digits, and "cacheSize.txt", the stored disk
// usage. A lookup updates the record of what it finds; a trim removes the
// least recently used pairs down to 60 % of the limit when the cache is
// above it. Nothing here stores new libraries.
//
// Accounting: each ".qvz" file is charged size / 4096 + 2 blocks of 4096
// bytes (its blocks, one more for its tail and one for its record); a pruned
// pair releases the same. Every file-system failure is silent.

#include "player/core/services/AssetUsageRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

// What the cache's limit is made of.
struct AssetCacheLimitInputs {
    // Local file reading disabled for unprivileged content: no cache.
    bool localFileReadDisabled = false;
    // The administrator's AssetCacheSize in megabytes; negative: not set.
    std::optional<int32_t> adminMegabytes;
    // The user's "secureCrossDomainCacheSize" in kilobytes; negative: not set.
    int32_t userKilobytes = -1;
};

// 0 when disabled; the administrator's megabytes, else the user's
// kilobytes, else 20 MB. 64-bit, so 4096 MB and more do not wrap.
uint64_t assetCacheLimitBytes(const AssetCacheLimitInputs& inputs);

class CrossDomainCache {
public:
    static constexpr uint64_t kBlockSize = 4096;
    static constexpr uint64_t kDefaultLimit = 20 * 1024 * 1024;
    static constexpr const char* kSizeFileName = "cacheSize.txt";

    // The cache in 'temporaryDirectory'/'subdirectory'/<8 characters>: the
    // first existing subfolder of 8 characters, else a new random name.
    // An empty 'temporaryDirectory', or a folder that cannot be made,
    // leaves the cache without a directory (every operation finds nothing).
    // 'limit' gives the limit in bytes at each use.
    CrossDomainCache(const std::string& temporaryDirectory, std::string_view subdirectory, std::function<uint64_t()> limit);

    const std::string& directory() const { return m_directory; }
    uint64_t currentLimit() const { return m_currentLimit; }

    // The path of the cached library of 'digest' (its record updated with
    // the use from 'url', which may be null), or none.
    std::optional<std::string> lookup(const uint8_t digest[20], const std::string* url);
    // Keeps the cache within its limit; the disk usage after.
    uint64_t trim();
    // The stored usage, else a recount (then stored).
    uint64_t diskUsage();
    // The stored usage plus 'bytes', stored; the new usage.
    uint64_t addToStoredSize(uint64_t bytes);

    // The trim's steps.
    std::vector<AssetUsageRecord> readUsageRecords(bool includeShared) const;
    uint64_t prune(std::vector<AssetUsageRecord> records, uint64_t usage);
    uint64_t pruneAndRecount(bool includeShared, uint64_t usage);
    uint64_t removeStrayFiles();

    // The 64 digits of the SHA-256 of 'url', empty for none or a digest
    // whose first byte is 0.
    static std::string urlHash(const std::string* url);

private:
    std::string path(std::string_view name) const { return m_directory + "/" + std::string(name); }
    void updateUsageRecord(const std::string& name, const std::string& hash);
    uint64_t recount();

    std::string m_directory;
    std::string m_sizeFile;
    std::function<uint64_t()> m_limit;
    uint64_t m_currentLimit = 0;
};

} // namespace coreplayer
