/*
 * Finds cached libraries on disk, keeps a usage record beside each one and deletes the least
 * recently used when the folder outgrows its limit. The constructor settles on one folder; when it
 * cannot, m_directory stays empty, and lookup, trim and the size methods test that before touching
 * files. A lookup hit rewrites the library's record, and those records later give prune its order
 * of deletion. Usage is read from the size file while that exists, so the trim steps delete it to
 * force a recount. The limit is asked through the callback on each lookup, trim and prune, not
 * kept from construction.
 */
#include "player/core/services/CrossDomainCache.h"

#include "base/vmpi/VMPITime.h"
#include "net/address/Digest.h"
#include "platform/utilities/PlatformRandomBytes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace coreplayer {

namespace fs = std::filesystem;

uint64_t assetCacheLimitBytes(const AssetCacheLimitInputs& inputs)
{
    if (inputs.localFileReadDisabled)
        return 0;
    // An administrator's 0 counts as set and switches the cache off, whatever the user chose; only
    // a missing or negative value falls through to the user's. The cast comes before the shift, so
    // 4096 gives 4294967296.
    if (inputs.adminMegabytes && *inputs.adminMegabytes >= 0)
        return uint64_t(*inputs.adminMegabytes) << 20;
    if (inputs.userKilobytes >= 0)
        return uint64_t(inputs.userKilobytes) << 10;
    return CrossDomainCache::kDefaultLimit;
}

namespace {

constexpr std::string_view kDataExtension = ".qvz";
constexpr std::string_view kRecordExtension = ".heu";
// Both extensions must stay four characters long: 40 digits and 4 make 44, and removeStrayFiles
// deletes whatever has a name of another length.
constexpr size_t kPairNameLength = AssetUsageRecord::kDigestDigits + 4;

// At most 'limit' bytes of the file; empty when it cannot be read.
std::string readPrefix(const std::string& file, size_t limit)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes(limit, '\0');
    in.read(bytes.data(), std::streamsize(limit));
    // A file shorter than the limit sets the fail bit although its bytes arrived, so gcount gives
    // the length; it is 0 when the file did not open.
    bytes.resize(in ? limit : size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

void writeFile(const std::string& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Reading ends at the first character that is not a digit, so the NUL that addToStoredSize appends
// closes the number, and empty text gives 0.
uint64_t parseStoredSize(std::string_view text)
{
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Saturates before the multiplication can wrap: above 1844674407370955160, ten times the
        // value plus 9 no longer fits in 64 bits.
        if (value > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

// The alphabet has 32 characters, so masking a byte with 31 stays in range and favours none. The
// length of eight is what the constructor looks for when it searches for an existing folder.
std::string randomFolderName()
{
    static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    uint8_t bytes[8];
    platform::PlatformGenerateRandomBytes(bytes, sizeof bytes);
    std::string name;
    for (uint8_t b : bytes)
        name.push_back(kLetters[b & 31]);
    return name;
}

} // namespace

CrossDomainCache::CrossDomainCache(const std::string& temporaryDirectory, std::string_view subdirectory,
                                   std::function<uint64_t()> limit)
    : m_limit(std::move(limit))
{
    if (temporaryDirectory.empty())
        return;
    const std::string base = temporaryDirectory + "/" + std::string(subdirectory);
    std::error_code error;
    fs::create_directories(base, error);
    if (error || !fs::is_directory(base, error))
        return;
    std::string chosen;
    // Reusing a folder from an earlier run is what makes the cache last; the length of the name is
    // the only test.
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && it->path().filename().string().size() == 8) {
            chosen = it->path().filename().string();
            break;
        }
    }
    if (chosen.empty()) {
        chosen = randomFolderName();
        fs::create_directory(base + "/" + chosen, error);
        if (error)
            return;
    }
    // Assigned only after every step has succeeded, since an empty m_directory marks a cache
    // without a folder. path() builds on it, so the size file's path has to come second.
    m_directory = base + "/" + chosen;
    m_sizeFile = path(kSizeFileName);
}

std::string CrossDomainCache::urlHash(const std::string* url)
{
    uint8_t digest[32];
    // An empty hash stands for an unknown URL; updateUsageRecord does not take it as proof of a
    // second one.
    if (!url || !qnet::computeSHA256(url->data(), url->size(), digest) || digest[0] == 0)
        return std::string();
    return upperHex(digest, sizeof digest);
}

std::optional<std::string> CrossDomainCache::lookup(const uint8_t digest[20], const std::string* url)
{
    m_currentLimit = m_limit();
    if (m_currentLimit == 0 || m_directory.empty())
        return std::nullopt;
    const std::string name = upperHex(digest, 20);
    const std::string data = path(name + std::string(kDataExtension));
    std::error_code error;
    if (!fs::is_regular_file(data, error))
        return std::nullopt;
    updateUsageRecord(name, urlHash(url));
    return data;
}

void CrossDomainCache::updateUsageRecord(const std::string& name, const std::string& hash)
{
    const std::string file = path(name + std::string(kRecordExtension));
    AssetUsageRecord record;
    record.name = name;
    // Sharing, once seen, is carried from record to record and not cleared here. Without a
    // readable old record the count starts again.
    if (std::optional<AssetUsageRecord> old = parseAssetUsageRecord(readPrefix(file, AssetUsageRecord::kMaxBytes), name)) {
        record.shared = old->shared;
        record.count = old->count;
        // Used from a second URL: the library is shared.
        if (!record.shared && old->urlHash.size() == AssetUsageRecord::kUrlHashDigits
            && hash.size() == AssetUsageRecord::kUrlHashDigits && old->urlHash != hash)
            record.shared = true;
    }
    // Stays at INT32_MAX, because overflowing a signed integer is undefined.
    record.count = record.count == INT32_MAX ? INT32_MAX : record.count + 1;
    record.time = VMPI_getDateMilliseconds();
    // The latest URL replaces the former one, so the next use is compared with this one.
    record.urlHash = hash;
    writeFile(file, formatAssetUsageRecord(record));
}

uint64_t CrossDomainCache::addToStoredSize(uint64_t bytes)
{
    if (m_directory.empty())
        return 0;
    // A missing size file reads as 0, which lets diskUsage store a fresh recount through this same
    // method. The largest 64-bit number has 20 digits.
    const uint64_t stored = parseStoredSize(readPrefix(m_sizeFile, 20));
    const uint64_t sum = stored > UINT64_MAX - bytes ? UINT64_MAX : stored + bytes;
    std::string text = std::to_string(sum);
    text.push_back('\0');
    writeFile(m_sizeFile, text);
    return sum;
}

uint64_t CrossDomainCache::recount()
{
    uint64_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(m_directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code sizeError;
        if (!endsWith(it->path().filename().string(), kDataExtension) || !it->is_regular_file(sizeError))
            continue;
        const uintmax_t size = it->file_size(sizeError);
        // A library of 10000 bytes has 10000 / 4096 = 2 whole blocks and is charged 4, which is
        // 16384 bytes. One whose size cannot be read is left out.
        if (!sizeError)
            total += kBlockSize * (uint64_t(size) / kBlockSize + 2);
    }
    return total;
}

uint64_t CrossDomainCache::diskUsage()
{
    if (m_directory.empty())
        return 0;
    std::error_code error;
    if (fs::exists(m_sizeFile, error))
        return parseStoredSize(readPrefix(m_sizeFile, 10));
    return addToStoredSize(recount());
}

std::vector<AssetUsageRecord> CrossDomainCache::readUsageRecords(bool includeShared) const
{
    std::vector<AssetUsageRecord> records;
    if (m_directory.empty())
        return records;
    records.reserve(2000);
    std::error_code error;
    for (fs::directory_iterator it(m_directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!endsWith(name, kRecordExtension))
            continue;
        const std::string stem = name.substr(0, name.size() - kRecordExtension.size());
        std::optional<AssetUsageRecord> record =
            parseAssetUsageRecord(readPrefix(it->path().string(), AssetUsageRecord::kMaxBytes), stem);
        // Records that do not parse are passed over, so prune does not learn of their libraries.
        if (record && (includeShared || !record->shared))
            records.push_back(std::move(*record));
    }
    return records;
}

// Returns the bytes released, capped at 0xFFFFFFFF, counted from successful deletions rather than
// from the plan.
uint64_t CrossDomainCache::prune(std::vector<AssetUsageRecord> records, uint64_t usage)
{
    m_currentLimit = m_limit();
    // Going well below the limit leaves room before the next trim: with a limit of 20 MB and a
    // usage of 25 MB, the target is 12 MB and the excess 13 MB.
    const int64_t target = int64_t(double(m_currentLimit) * 0.6);
    const int64_t start = int64_t(std::min<uint64_t>(usage, uint64_t(INT64_MAX))) - target;
    int64_t excess = start;
    std::stable_sort(records.begin(), records.end(),
                     [](const AssetUsageRecord& a, const AssetUsageRecord& b) { return a.time < b.time; });
    for (const AssetUsageRecord& record : records) {
        if (excess <= 0)
            break;
        // Only names that are a digest reach here (the reader checks them).
        const std::string data = path(record.name + std::string(kDataExtension));
        std::error_code error;
        const uintmax_t size = fs::file_size(data, error);
        // The 10000-byte library gives back 3 blocks here and its record one more below, matching
        // the 4 that recount charged.
        if (!error && fs::remove(data, error) && !error)
            excess -= int64_t(kBlockSize * (uint64_t(size) / kBlockSize + 1));
        if (fs::remove(path(record.name + std::string(kRecordExtension)), error) && !error)
            excess -= int64_t(kBlockSize);
    }
    return uint64_t(std::clamp<int64_t>(start - excess, 0, 0xFFFFFFFFll));
}

uint64_t CrossDomainCache::pruneAndRecount(bool includeShared, uint64_t usage)
{
    std::vector<AssetUsageRecord> records = readUsageRecords(includeShared);
    if (!records.empty())
        prune(std::move(records), usage);
    std::error_code error;
    // Without the size file diskUsage has to measure the folder, so the result rests on the files
    // that remain and not on prune's arithmetic.
    fs::remove(m_sizeFile, error);
    return diskUsage();
}

uint64_t CrossDomainCache::removeStrayFiles()
{
    std::error_code error;
    std::vector<fs::path> strays;
    // Gathered first, because it is unspecified whether a directory walk still sees entries
    // deleted during it. The size file's name has 13 characters, so it is collected too.
    for (fs::directory_iterator it(m_directory, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().size() != kPairNameLength)
            strays.push_back(it->path());
    for (const fs::path& stray : strays)
        fs::remove_all(stray, error);
    fs::remove(m_sizeFile, error);
    return diskUsage();
}

uint64_t CrossDomainCache::trim()
{
    m_currentLimit = m_limit();
    if (m_directory.empty())
        return 0;
    uint64_t usage = diskUsage();
    if (usage <= m_currentLimit)
        return usage;
    // The steps go from mild to harsh and stop as soon as the usage fits: unshared libraries, then
    // stray files, and shared libraries only as the last resort.
    usage = pruneAndRecount(false, usage);
    if (usage <= m_currentLimit)
        return usage;
    usage = removeStrayFiles();
    if (usage <= m_currentLimit)
        return usage;
    return pruneAndRecount(true, usage);
}

} // namespace coreplayer
