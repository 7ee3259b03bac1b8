/*
 * Shares byte ramps between gradients whose stops and interpolation match. acquire searches the
 * entries linearly and builds a ramp only on a miss; release finds the entry again by the ramp's
 * address. Each acquire therefore needs one release with the same pointer.
 */
#include "render/raster/color/GradientRampCache.h"

#include "render/raster/color/Gradient.h"

#include <algorithm>
#include <cstring>

namespace render {

// Held through unique_ptr, so the ramp's address survives growth of the vector.
struct GradientRampCache::Entry {
    GradientRecord record;
    bool linearLight = false;
    int32_t uses = 0;
    uint32_t ramp[GradientData::kRampEntries];

    bool describes(const GradientRecord& r, bool linear) const
    {
        // Type, focal, spread and matrix are left out because the ramp does not depend on them.
        return linear == linearLight && r.count == record.count
            && std::memcmp(r.ratios, record.ratios, r.count) == 0
            && std::memcmp(r.colors, record.colors, sizeof(uint32_t) * r.count) == 0;
    }
};

GradientRampCache::GradientRampCache() = default;
// Defined here because destroying the entries needs the complete Entry type.
GradientRampCache::~GradientRampCache() = default;

const uint32_t* GradientRampCache::acquire(const GradientData& data)
{
    GradientRecord key {};
    // Clamped as the ramp walk clamps it, so counts 0 and 1 share a key.
    key.count = uint8_t(std::clamp<int32_t>(data.record.count, 1, GradientRecord::kMaxStops));
    std::memcpy(key.ratios, data.record.ratios, key.count);
    std::memcpy(key.colors, data.record.colors, sizeof(uint32_t) * key.count);
    bool linear = data.linearLight();
    for (auto& e : m_entries)
        if (e->describes(key, linear)) {
            ++e->uses;
            return e->ramp;
        }
    auto entry = std::make_unique<Entry>();
    entry->record = key;
    entry->linearLight = linear;
    entry->uses = 1;
    buildGradientRamp(key, entry->ramp, linear);
    m_entries.push_back(std::move(entry));
    return m_entries.back()->ramp;
}

void GradientRampCache::release(const uint32_t* ramp)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = *m_entries[i];
        if (e.ramp != ramp)
            continue;
        if (e.uses > 0)
            --e.uses;
        // Frees the ramp, and e dangles from here on.
        if (e.uses == 0)
            m_entries.erase(m_entries.begin() + ptrdiff_t(i));
        return;
    }
}

int32_t GradientRampCache::useCount(const uint32_t* ramp) const
{
    for (const auto& e : m_entries)
        if (e->ramp == ramp)
            return e->uses;
    return 0;
}

} // namespace render
