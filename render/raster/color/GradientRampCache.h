#pragma once
// The player's ramp cache: equal gradient descriptions (stops and
// interpolation) share one 257-entry byte ramp, counted per built source.
// Used on the thread that builds and releases sources; ramps are read-only
// once made and may be read by band workers.

#include <cstdint>
#include <memory>
#include <vector>

namespace render {

struct GradientData;
struct GradientRecord;

class GradientRampCache {
public:
    GradientRampCache();
    ~GradientRampCache();
    GradientRampCache(const GradientRampCache&) = delete;
    GradientRampCache& operator=(const GradientRampCache&) = delete;

    // The ramp of data's description, its use count raised; never null.
    const uint32_t* acquire(const GradientData& data);
    // Lowers the use count, removing the entry at 0; unknown ramps are ignored.
    void release(const uint32_t* ramp);

    size_t size() const { return m_entries.size(); }
    int32_t useCount(const uint32_t* ramp) const;

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace render
