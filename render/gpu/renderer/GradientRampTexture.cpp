/*
 * Turns a gradient fill's stops into a one-row RGBA texture and caches such textures by the values
 * that define them. A lookup builds a key from the fill and its colour transform, hashes them to a
 * home slot and returns a ramp with an equal key, making or re-keying one if none is found. No GL
 * work happens then: the texels are built and uploaded at the first bind after a ramp becomes
 * dirty. The cache either keeps linked chains that grow until cleared, or a fixed ring of slots
 * that reuses its entries.
 */
#include "render/gpu/renderer/GradientRampTexture.h"

#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "render/raster/color/Gradient.h"

#include <algorithm>
#include <cstring>

namespace render::gpu {
namespace {

// This entry uploads as itself and neither step of adaptTextureFormats changes it, so the bytes
// written below keep their R, G, B, A order on each platform.
constexpr int32_t kRampFormat = 15;
// The texel loop reads one ramp entry for each texel, so the two sizes must be equal.
static_assert(kRampTexels == GradientData::kRampEntries);

bool isIdentity(const ColorTransform& ct)
{
    const ColorTransform identity;
    return std::memcmp(ct.words, identity.words, sizeof ct.words) == 0;
}

// A transform that changes nothing is kept as none, so that a fill drawn
// with the identity shares the ramp of one drawn without a transform.
std::optional<ColorTransform> presentTransform(const ColorTransform* ct)
{
    if (!ct || isIdentity(*ct))
        return std::nullopt;
    return *ct;
}

// A stop through the key's colour transform, as the rasteriser takes its
// stops (linear light, when asked, comes after it, in the ramp's build).
uint32_t stopColor(const GradientRampKey& key, int32_t i)
{
    const uint32_t c = key.colors[size_t(i)];
    return key.transform ? ColorTransform::applyToColor(*key.transform, c) : c;
}

} // namespace

// Only the first count stops are copied, and operator== compares no more than those.
GradientRampKey GradientRampKey::of(const GradientFill& fill, const ColorTransform* transform)
{
    GradientRampKey key;
    key.spread = fill.spread();
    key.interpolation = fill.interpolation();
    key.count = fill.stopCount();
    std::copy_n(fill.ratios(), key.count, key.ratios.begin());
    std::copy_n(fill.colors(), key.count, key.colors.begin());
    key.transform = presentTransform(transform);
    return key;
}

bool GradientRampKey::operator==(const GradientRampKey& other) const
{
    if (count != other.count || spread != other.spread || interpolation != other.interpolation)
        return false;
    // Checked first because the comparison below dereferences both transforms.
    if (transform.has_value() != other.transform.has_value())
        return false;
    if (transform && std::memcmp(transform->words, other.transform->words, sizeof transform->words) != 0)
        return false;
    return std::equal(ratios.begin(), ratios.begin() + count, other.ratios.begin())
        && std::equal(colors.begin(), colors.begin() + count, other.colors.begin());
}

void buildGradientRampTexels(const GradientRampKey& key, RampTexels& texels)
{
    GradientRecord record;
    // A key without stops still yields a record of one, taken from the first array elements.
    record.count = uint8_t(std::clamp(key.count, 1, GradientRecord::kMaxStops));
    for (int32_t i = 0; i < record.count; ++i) {
        record.ratios[i] = key.ratios[size_t(i)];
        record.colors[i] = stopColor(key, i);
    }
    std::array<uint32_t, GradientData::kRampEntries> ramp;
    buildGradientRamp(record, ramp.data(), key.interpolation == 1);
    for (int32_t i = 0; i < kRampTexels; ++i) {
        const uint32_t c = ramp[size_t(i)];
        uint8_t* texel = &texels[size_t(i) * 4];
        // The colour is ARGB in one word: 0x80FF4020 is stored as the bytes FF 40 20 80.
        texel[0] = uint8_t(c >> 16);
        texel[1] = uint8_t(c >> 8);
        texel[2] = uint8_t(c);
        texel[3] = uint8_t(c >> 24);
    }
}

GradientRampTexture::GradientRampTexture(GradientRampKey key)
    : m_key(std::move(key))
{
}

// GpuTexture's destructor does not delete its GL name, so it is released here, through the
// renderer of the last bind. That renderer must still exist.
GradientRampTexture::~GradientRampTexture() { releaseTexture(m_renderer, false); }

// Keeps the GL storage, since ramps share one size and format; the next bind only uploads new
// texels.
void GradientRampTexture::rekey(GradientRampKey key)
{
    m_key = std::move(key);
    m_dirty = true;
}

bool GradientRampTexture::bindTexture(render::GpuDisplayRenderer* seam, int unit, int, int filter)
{
    GpuDisplayRenderer* renderer = GpuDisplayRenderer::from(seam);
    if (!renderer)
        return false;
    // The name belongs to the old renderer, so it is released there before the new one is
    // remembered.
    if (renderer != m_renderer) {
        releaseTexture(m_renderer, false);
        m_renderer = renderer;
    }
    if (!m_texture)
        m_texture = renderer->createGpuTexture(this);
    if (m_texture->name() == 0 || m_texture->storageLost()) {
        // New storage has undefined contents, so the texels must go up again even for an unchanged
        // key.
        m_dirty = true;
        if (!m_texture->allocate(renderer, kRampTexels, 1, kRampFormat))
            return false;
    }
    if (m_dirty) {
        RampTexels texels;
        buildGradientRampTexels(m_key, texels);
        if (!m_texture->upload(renderer, 0, 0, kRampTexels, 1, texels.data(), kRampTexels * 4, kRampFormat, nullptr))
            return false;
        // Cleared only after a successful upload, so a failed one is tried again at the next bind.
        m_dirty = false;
    }
    // Filter 0 means no choice and becomes 2, linear.
    return m_texture->bind(renderer, unit, filter ? filter : 2);
}

void GradientRampTexture::unbindTexture(render::GpuDisplayRenderer* renderer, int unit)
{
    if (m_texture)
        m_texture->unbind(GpuDisplayRenderer::from(renderer), unit);
}

// With keepName the texture object stays but its name is cleared, which makes the next bind
// allocate and upload again.
void GradientRampTexture::releaseTexture(render::GpuDisplayRenderer* renderer, bool keepName)
{
    if (!m_texture)
        return;
    m_texture->release(GpuDisplayRenderer::from(renderer), keepName);
    if (!keepName) {
        m_texture.reset();
        m_dirty = true;
    }
}

// Uses presentTransform as the key does, so an identity transform lands in the same slot as none.
// The last term folds bits 8 to 15 onto the low byte: 0x1234 becomes 0x1226. The final mask acts
// as a modulo only while kSlots is a power of two.
int32_t GradientRampCache::homeSlot(const GradientFill& fill, const ColorTransform* transform)
{
    uint32_t hash = fill.hash() & 0xffff;
    if (const std::optional<ColorTransform> ct = presentTransform(transform)) {
        uint32_t c = ct->words[0] ^ (ct->words[1] << 2) ^ (ct->words[2] << 4) ^ (ct->words[3] << 8);
        c ^= c >> 16;
        hash = c ^ hash ^ ((c << 16) >> 24);
    }
    return int32_t(hash & (kSlots - 1));
}

// With chains the returned ramp lives until clear(). With slots a later find may re-key the same
// object for another fill, so the reference should not be held across lookups.
GradientRampTexture& GradientRampCache::find(const GradientFill& fill, const ColorTransform* transform)
{
    const int32_t home = homeSlot(fill, transform);
    GradientRampKey key = GradientRampKey::of(fill, transform);
    return m_chains ? chain(home, std::move(key)) : probe(home, std::move(key));
}

GradientRampTexture& GradientRampCache::chain(int32_t home, GradientRampKey key)
{
    for (Chained* link = m_heads[size_t(home)].get(); link; link = link->next.get())
        if (link->ramp->key() == key)
            return *link->ramp;
    auto link = std::make_unique<Chained>();
    link->ramp = std::make_unique<GradientRampTexture>(std::move(key));
    link->ramp->home = home;
    link->next = std::move(m_heads[size_t(home)]);
    m_heads[size_t(home)] = std::move(link);
    return *m_heads[size_t(home)]->ramp;
}

// Walks the run of entries that share this home, kept with the latest used first. A free slot ends
// the walk and is taken; an entry of another home ends it too, and then the last of the run is
// re-keyed. With home 5, own entries in 5 and 6 and a foreign one in 7, slot 6 is reused and moved
// to 5, while the old 5 goes to 6.
GradientRampTexture& GradientRampCache::probe(int32_t home, GradientRampKey key)
{
    int32_t chosen = home;
    for (int32_t i = home;;) {
        const GradientRampTexture* entry = m_slots[size_t(i)].get();
        if (!entry) {
            chosen = i;
            break;
        }
        if (entry->key() == key) {
            moveHome(home, i);
            return *m_slots[size_t(home)];
        }
        if (entry->home != home) {
            // A foreign entry in the home slot itself leaves no run to take from, so that entry is
            // replaced.
            chosen = i == home ? home : (i + kSlots - 1) % kSlots;
            break;
        }
        i = (i + 1) % kSlots;
        if (i == home) {
            chosen = home;
            break;
        }
    }
    std::unique_ptr<GradientRampTexture>& slot = m_slots[size_t(chosen)];
    if (slot)
        slot->rekey(std::move(key));
    else
        slot = std::make_unique<GradientRampTexture>(std::move(key));
    // Must come before the move, after which this reference names a slot holding a different
    // entry.
    slot->home = home;
    moveHome(home, chosen);
    return *m_slots[size_t(home)];
}

// Rotates the slots from home to from by one place, wrapping at the end of the ring. Only pointers
// move, so the ramps and their textures stay where they are. When both indices are equal the entry
// is taken out and put back.
void GradientRampCache::moveHome(int32_t home, int32_t from)
{
    std::unique_ptr<GradientRampTexture> moving = std::move(m_slots[size_t(from)]);
    for (int32_t i = from; i != home;) {
        const int32_t before = (i + kSlots - 1) % kSlots;
        m_slots[size_t(i)] = std::move(m_slots[size_t(before)]);
        i = before;
    }
    m_slots[size_t(home)] = std::move(moving);
}

void GradientRampCache::clear()
{
    // Destroying a ramp also releases its GL texture, so the renderers must still be alive when
    // the cache is cleared.
    for (auto& slot : m_slots)
        slot.reset();
    for (auto& head : m_heads) {
        // Unlinked one at a time: a long chain never recurses.
        while (head)
            head = std::move(head->next);
    }
}

// With chains this gives just the head of the chain, the ramp added last.
const GradientRampTexture* GradientRampCache::slot(int32_t index) const
{
    if (m_chains)
        return m_heads[size_t(index)] ? m_heads[size_t(index)]->ramp.get() : nullptr;
    return m_slots[size_t(index)].get();
}

size_t GradientRampCache::chainLength(int32_t index) const
{
    size_t n = 0;
    for (const Chained* link = m_heads[size_t(index)].get(); link; link = link->next.get())
        ++n;
    return n;
}

} // namespace render::gpu
