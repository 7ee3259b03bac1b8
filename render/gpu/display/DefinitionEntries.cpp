#include "render/gpu/display/DefinitionEntries.h"

#include "player/display/character/SCharacter.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/shapes/ShapeRecordsToPathSink.h"

#include <memory>

namespace render::gpu {

namespace {

// A morph's ratio word as a fraction of the way to its end.
constexpr float kRatioOne = 65536.0f;

std::unique_ptr<GpuCacheEntry> readDefinition(const coreplayer::DefinitionDraw& d, GpuDisplayRenderer& renderer)
{
    const coreplayer::SCharacter& c = *d.character;
    const int32_t lineStyleVersion = d.extendedLines ? 1 : 0;
    if (d.morph) {
        MorphPathSink sink(&renderer.pathSink());
        return ShapeRecordsToPathSink::sendMorphShape(sink, d.movie, c.data, c.dataLength, lineStyleVersion, false);
    }
    const MATRIX identity;
    coreplayer::ShapeParser parser(d.movie, c.data, 0, c.dataLength, identity);
    parser.colorsHaveAlpha = d.colorsHaveAlpha;
    parser.extendedLines = d.extendedLines;
    parser.fillRuleFlag = d.nonZeroRule;
    return ShapeRecordsToPathSink::sendShape(renderer.pathSink(), parser, lineStyleVersion, false);
}

} // namespace

DefinitionEntry::DefinitionEntry(coreplayer::SCharacter& character, GpuResourceCache& cache, GpuCacheEntry* entry, bool morph)
    : m_character(character)
    , m_cache(&cache)
    , m_entry(entry)
    , m_morph(morph)
{
}

DefinitionEntry::~DefinitionEntry()
{
    // The entry's end takes it out of the cache.
    delete m_entry;
}

size_t DefinitionEntry::byteSize() const { return (m_entry ? m_entry->size() : 0) + (m_next ? m_next->byteSize() : 0); }

DefinitionEntry* DefinitionEntry::of(const coreplayer::DefinitionDraw& d, GpuDisplayRenderer& renderer)
{
    coreplayer::SCharacter& c = *d.character;
    GpuResourceCache& cache = renderer.resourceCache();
    auto* first = static_cast<DefinitionEntry*>(c.findMesh(kKey));
    DefinitionEntry* last = nullptr;
    for (DefinitionEntry* held = first; held; held = held->m_next.get()) {
        // Records that failed once fail for every renderer.
        if (!held->m_entry)
            return nullptr;
        if (held->m_cache == &cache)
            return held;
        last = held;
    }
    std::unique_ptr<GpuCacheEntry> read = readDefinition(d, renderer);
    GpuCacheEntry* entry = read.release();
    std::unique_ptr<DefinitionEntry> made(new DefinitionEntry(c, cache, entry, d.morph));
    DefinitionEntry* stored = made.get();
    if (last)
        last->m_next = std::move(made);
    else if (!c.storeMesh(nullptr, kKey, std::move(made)))
        return nullptr;
    if (!entry)
        return nullptr;
    entry->setEvictionCallback(&DefinitionEntry::evicted, stored);
    cache.add(*entry);
    // Adding may have evicted older entries, never this one.
    return stored;
}

void DefinitionEntry::evicted(void* self, GpuCacheEntry* entry)
{
    auto* owner = static_cast<DefinitionEntry*>(self);
    if (owner->m_entry != entry)
        return;
    // The cache deletes the entry; the character forgets its holder and
    // keeps the other renderers' entries.
    owner->m_entry = nullptr;
    coreplayer::SCharacter& c = owner->m_character;
    auto* first = static_cast<DefinitionEntry*>(c.findMesh(kKey));
    if (first == owner) {
        std::unique_ptr<DefinitionEntry> rest = std::move(owner->m_next);
        c.dropMesh(kKey);
        if (rest)
            c.storeMesh(nullptr, kKey, std::move(rest));
        return;
    }
    for (DefinitionEntry* held = first; held; held = held->m_next.get()) {
        if (held->m_next.get() == owner) {
            held->m_next = std::move(owner->m_next);
            return;
        }
    }
}

bool DefinitionEntry::draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, uint16_t ratio,
    const GpuNineSlice* nineSlice)
{
    if (!m_entry)
        return false;
    if (m_morph)
        return static_cast<CachedMorphEntry*>(m_entry)->draw(renderer, state, nineSlice, float(ratio) / kRatioOne);
    return static_cast<CachedShapeEntry*>(m_entry)->draw(renderer, state, nineSlice);
}

bool DefinitionEntry::mapsAsEdges(const GpuNineSlice& grid, uint16_t ratio)
{
    if (!m_entry)
        return false;
    if (m_morph)
        return static_cast<CachedMorphEntry*>(m_entry)->mapsAsEdges(grid, float(ratio) / kRatioOne);
    return static_cast<CachedShapeEntry*>(m_entry)->mapsAsEdges(grid);
}

} // namespace render::gpu
