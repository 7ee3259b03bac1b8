#pragma once
// The renderer's linked programs, one per key, in a chained hash table
// that doubles once it holds half as many entries as buckets. A key stored
// without feature words matches any probe with the same three leading
// words; one stored with them matches only the same words.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace render {

// A linked program the cache owns; destroyed through this destructor.
class GpuProgram {
public:
    virtual ~GpuProgram() = default;
};

struct GpuProgramKey {
    uint32_t kind = 0;
    // Flags (low half), effective blend mode (third byte), type byte.
    uint32_t variant = 0;
    // The renderer's identity, so that renderers never share programs.
    uint32_t owner = 0;
    // Optional; the cache keeps its own copy.
    const std::vector<uint32_t>* features = nullptr;
};

class GpuProgramCache {
public:
    static constexpr size_t kInitialBuckets = 16;

    explicit GpuProgramCache(size_t buckets = kInitialBuckets);
    ~GpuProgramCache();
    GpuProgramCache(const GpuProgramCache&) = delete;
    GpuProgramCache& operator=(const GpuProgramCache&) = delete;

    // Null when no stored key matches; an empty cache does not hash.
    GpuProgram* find(const GpuProgramKey& key) const;
    // Stores at the head of the key's chain, growing first when the entry
    // count has reached the bucket count >> loadShift.
    bool insert(std::unique_ptr<GpuProgram> program, const GpuProgramKey& key, int loadShift = 1);
    // Destroys every program and starts again with 16 empty buckets.
    void clear();
    // Drops entries and buckets; the bucket count becomes 0.
    void free();

    size_t size() const { return m_count; }
    size_t bucketCount() const { return m_buckets.size(); }
    // How many keys were hashed (lookups and insertions).
    size_t hashCount() const { return m_hashes; }

    static uint32_t hash(const GpuProgramKey& key);

private:
    struct Entry {
        std::unique_ptr<GpuProgram> program;
        uint32_t kind;
        uint32_t variant;
        uint32_t owner;
        bool hasFeatures;
        std::vector<uint32_t> features;
        std::unique_ptr<Entry> next;
    };

    static bool matches(const Entry& entry, const GpuProgramKey& key);
    size_t bucketOf(uint32_t h) const { return (m_buckets.size() - 1) & (h ^ (h >> 4)); }
    void grow();
    void reset(size_t buckets);

    std::vector<std::unique_ptr<Entry>> m_buckets;
    size_t m_count = 0;
    mutable size_t m_hashes = 0;
};

} // namespace render
