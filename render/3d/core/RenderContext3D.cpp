// The 3D context's lifecycle, budgets, resource list and ids.

#include "render/3d/core/RenderContext3D.h"

#include "render/3d/core/Context3DTelemetry.h"
#include "render/3d/core/ResourceCores3D.h"
#include "render/3d/core/TextureFormatInfo.h"

#include <algorithm>

namespace render {

namespace {

// Budgets by kind: bytes and live resources.
constexpr uint32_t kByteBudgets[ResourceKind::kCount] = { 0, 536870912, 268435456, 0, 16777216, 134217728, 268435456,
                                                          536870912, 4 };
// Indexed by resource kind, like the byte table. A zero entry makes reserve refuse that kind at
// once, since a used count of 0 already reaches it.
constexpr uint32_t kCountBudgets[ResourceKind::kCount] = { 0, 4096, 4096, 0, 4096, 4096, 4096, 4096, 4 };

bool validKind(int32_t kind) { return kind >= 0 && kind < ResourceKind::kCount; }

} // namespace

// Every behaviour starts switched on until setBehaviourFlags replaces the whole set. The setters'
// record pointer aims at the member record, so the context must stay where it was built.
RenderContext3D::RenderContext3D(int32_t profile) : m_profile(profile)
{
    std::copy(std::begin(kByteBudgets), std::end(kByteBudgets), m_maxBytes);
    std::copy(std::begin(kCountBudgets), std::end(kCountBudgets), m_maxCount);
    std::fill(std::begin(m_behaviour), std::end(m_behaviour), true);
    m_state = &m_embedded;
}

// A back end may already have run both steps from its own destructor; the lists and pointers are
// then empty and running them again does nothing.
RenderContext3D::~RenderContext3D()
{
    deleteRenderTargets();
    releaseResourcesForTeardown();
}

// The state's references go first, so that none of them still names a resource when the forced
// reap deletes it regardless of its attachment count. What remains listed is only detached, not
// deleted.
void RenderContext3D::releaseResourcesForTeardown()
{
    m_embedded.releaseReferences();
    reapDeferredReleases(true);
    detachAllResources();
}

void RenderContext3D::deleteRenderTargets()
{
    m_targetCache.clear();
    m_currentTargetEntry = -1;
    m_backBufferTarget.reset();
}

// An unchanged rectangle returns early, so the placementChanged hook runs only for a real move or
// resize, and after the new values are stored.
void RenderContext3D::placeOnDevice(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t next[4] = { left, top, right, bottom };
    if (std::equal(next, next + 4, m_placement))
        return;
    std::copy(next, next + 4, m_placement);
    placementChanged();
}

void RenderContext3D::setBehaviourFlags(uint32_t flags)
{
    // Entries follow the order of the Behaviour enum, not bit order. Flags 0x1020 have bits 5 and
    // 12 set, which turns on entries 0 and 4 and turns off the other four.
    static constexpr int kBits[kBehaviourCount] = { 5, 6, 7, 8, 12, 9 };
    for (int i = 0; i < kBehaviourCount; ++i)
        m_behaviour[i] = (flags >> kBits[i]) & 1;
}

// Both limits are checked before either counter changes, so a refusal leaves the accounts as they
// were. The sum is taken in 64 bits so that a huge request cannot wrap below the limit. With
// 536870000 texture bytes used, 912 more fit exactly and 913 are refused.
bool RenderContext3D::reserve(int32_t kind, uint32_t bytes)
{
    if (!validKind(kind) || m_usedCount[kind] >= m_maxCount[kind])
        return false;
    const uint64_t total = uint64_t(m_usedBytes[kind]) + bytes;
    if (total > m_maxBytes[kind])
        return false;
    m_usedBytes[kind] = uint32_t(total);
    m_usedCount[kind] += 1;
    return true;
}

// Callers must pass the same kind and byte count they reserved, because the subtraction is
// unsigned and not clamped.
void RenderContext3D::release(int32_t kind, uint32_t bytes)
{
    if (!validKind(kind))
        return;
    m_usedBytes[kind] -= bytes;
    m_usedCount[kind] -= 1;
}

// These figures are kept beside the budgets and limit nothing. Index 0 is reported as textures, 1
// as cube textures and 2 as rectangle textures.
void RenderContext3D::addCompressed(int32_t index, uint32_t bytes)
{
    if (index < 0 || index > 2)
        return;
    m_compressedBytes[index] += bytes;
    m_compressedCount[index] += 1;
}

void RenderContext3D::removeCompressed(int32_t index, uint32_t bytes)
{
    if (index < 0 || index > 2)
        return;
    m_compressedBytes[index] -= bytes;
    m_compressedCount[index] -= 1;
}

// Partial blocks count as whole ones. With blocks of 4 and 8 bytes per unit, 10 x 10 gives 3 * 3 =
// 9 units and 72 bytes, or 108 with mipmaps. The added half exceeds the third that a full square
// chain needs. A format with block size 0 answers 0, which also avoids dividing by it.
uint32_t RenderContext3D::textureBytes(uint32_t width, uint32_t height, int32_t format, bool singleLevel)
{
    const TextureFormatInfo& info = TextureFormatInfo::of(format);
    if (info.blockSize == 0)
        return 0;
    const uint32_t k = uint32_t(info.blockSize);
    const uint32_t units = ((width + k - 1) / k) * ((height + k - 1) / k);
    const uint32_t size = units * uint32_t(info.bytesPerUnit);
    return singleLevel ? size : size + size / 2;
}

double RenderContext3D::totalGpuMemory() const
{
    double total = 0;
    // Kind 8 has a budget of its own but is left out of this total.
    for (int32_t kind = 0; kind < 8; ++kind)
        total += m_usedBytes[kind];
    return total;
}

// After 4294967294 the counter returns to 1 and hands that out, so 1 appears only after a wrap.
uint32_t RenderContext3D::nextResourceId()
{
    // 0 is "no context" and 4294967295 is never handed out.
    if (m_resourceIdCounter >= 0xFFFFFFFEu)
        m_resourceIdCounter = 1;
    else
        ++m_resourceIdCounter;
    return m_resourceIdCounter;
}

void RenderContext3D::reportResources() const
{
    if (!m_telemetry || !m_telemetry->connected())
        return;
    struct Metric {
        int32_t index;
        const char* label;
        uint32_t value;
    };
    // The first number is the key under which the telemetry remembers the last value, so each row
    // needs its own; two rows sharing one would be compared with each other's values.
    const Metric metrics[] = {
        { 20, ".3d.resource.drawCalls", m_drawCalls },
        { 21, ".3d.resource.count.texture", m_usedCount[1] },
        { 30, ".3d.resource.mem.texture", m_usedBytes[1] },
        { 24, ".3d.resource.count.cubetexture", m_usedCount[2] },
        { 32, ".3d.resource.mem.cubetexture", m_usedBytes[2] },
        { 25, ".3d.resource.count.program", m_usedCount[4] },
        { 34, ".3d.resource.mem.program", m_usedBytes[4] },
        { 26, ".3d.resource.count.indexbuffer", m_usedCount[5] },
        { 35, ".3d.resource.mem.indexbuffer", m_usedBytes[5] },
        { 27, ".3d.resource.count.vertexbuffer", m_usedCount[6] },
        { 36, ".3d.resource.mem.vertexbuffer", m_usedBytes[6] },
        { 22, ".3d.resource.count.texture.compressed", m_compressedCount[0] },
        { 31, ".3d.resource.mem.texture.compressed", m_compressedBytes[0] },
        { 23, ".3d.resource.count.cubetexture.compressed", m_compressedCount[1] },
        { 33, ".3d.resource.mem.cubetexture.compressed", m_compressedBytes[1] },
        { 28, ".3d.resource.count.rectangletexture", m_usedCount[7] },
        { 37, ".3d.resource.mem.rectangletexture", m_usedBytes[7] },
        { 29, ".3d.resource.count.rectangletexture.compressed", m_compressedCount[2] },
        { 38, ".3d.resource.mem.rectangletexture.compressed", m_compressedBytes[2] },
    };
    for (const Metric& m : metrics)
        m_telemetry->writeIntIfChanged(m.index, m.label, m.value);
}

void RenderContext3D::registerResource(RenderResource3D* resource) { m_resources.push_back(resource); }

// A resource that is not listed is ignored, as happens when detachAllResources has already taken
// it off.
void RenderContext3D::unregisterResource(RenderResource3D* resource)
{
    auto it = std::find(m_resources.begin(), m_resources.end(), resource);
    if (it != m_resources.end())
        m_resources.erase(it);
}

// The last entry fills the gap of a removed one, so the index stays put to examine the moved entry
// next. The order of the list is not kept. Each entry leaves the list before its resource is
// deleted.
void RenderContext3D::reapDeferredReleases(bool force)
{
    for (size_t i = 0; i < m_deferredReleases.size();) {
        RenderResource3D* resource = m_deferredReleases[i];
        if (force || resource->attachmentCount() == 0) {
            m_deferredReleases[i] = m_deferredReleases.back();
            m_deferredReleases.pop_back();
            delete resource;
        } else {
            ++i;
        }
    }
}

// Taking each entry off before detaching it guarantees that the loop ends, and keeps it valid
// should a detach change the list.
void RenderContext3D::detachAllResources()
{
    while (!m_resources.empty()) {
        RenderResource3D* resource = m_resources.back();
        m_resources.pop_back();
        resource->detach();
    }
}

} // namespace render
