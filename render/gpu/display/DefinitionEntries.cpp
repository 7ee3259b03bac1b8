/*
 * Reads shape, morph, glyph and text definitions into cache entries, separately for each
 * renderer's resource cache, and draws from them. A character's holders for one key form a chain
 * through m_next, one holder per cache, and the records are read when the chain has none for the
 * cache at hand. A holder owns its entry until the cache evicts it; evicted then gives up the
 * pointer and unlinks the holder, so a later lookup reads the definition again. A holder left with
 * a null entry marks records that failed.
 */
#include "render/gpu/display/DefinitionEntries.h"

#include "player/display/character/SCharacter.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/shapes/ShapeRecordsToPathSink.h"

#include <climits>
#include <memory>

namespace render::gpu {

namespace {

// A morph's ratio word as a fraction of the way to its end.
constexpr float kRatioOne = 65536.0f;

std::unique_ptr<GpuCacheEntry> readDefinition(const coreplayer::DefinitionDraw& d, GpuDisplayRenderer& renderer)
{
    const coreplayer::SCharacter& c = *d.character;
    const int32_t lineStyleVersion = d.extendedLines ? 1 : 0;
    // The alpha and fill rule flags are passed on only for plain shapes; a morph's records go to
    // the sink without them.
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

std::unique_ptr<GpuCacheEntry> readGlyph(const coreplayer::DefinitionGlyph& g, GpuDisplayRenderer& renderer)
{
    const MATRIX identity;
    coreplayer::ShapeParser parser(g.movie, g.font->data, g.start, g.end, identity);
    parser.outlineOnly = true;
    std::unique_ptr<TessellatedShape> shape = ShapeRecordsToPathSink::sendGlyph(renderer.pathSink(), parser, false);
    if (!shape)
        return nullptr;
    // Drawn through the glyphs' own arrays (TextGlyphDraws), never from
    // buffers of its own.
    shape->dropGpuBuffers();
    auto entry = std::make_unique<CachedShapeEntry>();
    entry->addShape(std::move(shape));
    return entry;
}

// Translation is not compared, so text that only moves keeps its entry, while a change of scale or
// rotation makes ofText build a new one.
bool sameLinearPart(const MATRIX& a, const MATRIX& b)
{
    return a.type == b.type && a.fx.a == b.fx.a && a.fx.b == b.fx.b && a.fx.c == b.fx.c && a.fx.d == b.fx.d;
}

} // namespace

DefinitionEntry::DefinitionEntry(coreplayer::SCharacter& character, int32_t key, GpuResourceCache& cache,
    GpuCacheEntry* entry, bool morph)
    : m_character(character)
    , m_key(key)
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

// Counts this holder and those after it, so asking the first gives the total for the whole chain.
size_t DefinitionEntry::byteSize() const { return (m_entry ? m_entry->size() : 0) + (m_next ? m_next->byteSize() : 0); }

// Calls read only when no holder serves this renderer's cache and none in the chain before it has
// failed. The result is null when reading fails or the character refuses the holder.
template<typename Read>
DefinitionEntry* DefinitionEntry::entryFor(coreplayer::SCharacter& c, int32_t key, bool morph,
    GpuDisplayRenderer& renderer, Read read, const MATRIX* matrix)
{
    GpuResourceCache& cache = renderer.resourceCache();
    auto* first = static_cast<DefinitionEntry*>(c.findMesh(key));
    DefinitionEntry* last = nullptr;
    for (DefinitionEntry* held = first; held; held = held->m_next.get()) {
        // Records that failed once fail for every renderer.
        if (!held->m_entry)
            return nullptr;
        if (held->m_cache == &cache)
            return held;
        last = held;
    }
    std::unique_ptr<GpuCacheEntry> made = read();
    GpuCacheEntry* entry = made.release();
    // A holder is made even for a null entry, which keeps later entryFor calls from reading the
    // same records again.
    std::unique_ptr<DefinitionEntry> holder(new DefinitionEntry(c, key, cache, entry, morph));
    DefinitionEntry* stored = holder.get();
    if (matrix)
        stored->m_matrix = *matrix;
    if (last)
        last->m_next = std::move(holder);
    else if (!c.storeMesh(nullptr, key, std::move(holder)))
        return nullptr;
    if (!entry)
        return nullptr;
    // The holder is linked and its callback set before add, since adding can evict, and evicted
    // finds holders through the chain.
    entry->setEvictionCallback(&DefinitionEntry::evicted, stored);
    cache.add(*entry);
    // Adding may have evicted older entries, never this one.
    return stored;
}

DefinitionEntry* DefinitionEntry::of(const coreplayer::DefinitionDraw& d, GpuDisplayRenderer& renderer)
{
    return entryFor(*d.character, kKey, d.morph, renderer, [&] { return readDefinition(d, renderer); });
}

DefinitionEntry* DefinitionEntry::ofGlyph(const coreplayer::DefinitionGlyph& g, GpuDisplayRenderer& renderer)
{
    // The index becomes a signed key; one above INT32_MAX would not fit, and useGlyphShape refuses
    // negative keys.
    if (!g.font || g.index > uint32_t(INT32_MAX))
        return nullptr;
    return entryFor(*g.font, int32_t(g.index), false, renderer, [&] { return readGlyph(g, renderer); });
}

DefinitionEntry* DefinitionEntry::ofText(coreplayer::SCharacter& text, const MATRIX& matrix, GpuDisplayRenderer& renderer,
    const std::function<std::unique_ptr<GpuCacheEntry>()>& read)
{
    GpuResourceCache& cache = renderer.resourceCache();
    for (auto* held = static_cast<DefinitionEntry*>(text.findMesh(kKey)); held; held = held->m_next.get()) {
        if (held->m_cache != &cache)
            continue;
        // A null entry under the same linear part means that read failed, so it is not repeated; a
        // different matrix does try again.
        if (sameLinearPart(held->m_matrix, matrix))
            return held->m_entry ? held : nullptr;
        // Made again under the new matrix; the old entry's end takes it
        // out of the cache.
        delete held->m_entry;
        held->m_matrix = matrix;
        held->m_entry = read().release();
        if (!held->m_entry)
            return nullptr;
        held->m_entry->setEvictionCallback(&DefinitionEntry::evicted, held);
        cache.add(*held->m_entry);
        return held;
    }
    // Reached when no holder belongs to this cache; the matrix is kept in the new holder for later
    // comparisons.
    return entryFor(text, kKey, false, renderer, read, &matrix);
}

void DefinitionEntry::evicted(void* self, GpuCacheEntry* entry)
{
    auto* owner = static_cast<DefinitionEntry*>(self);
    // A call about an entry this holder no longer has is ignored.
    if (owner->m_entry != entry)
        return;
    // The cache deletes the entry; the character forgets its holder and
    // keeps the other renderers' entries.
    owner->m_entry = nullptr;
    // Taken out of owner now, because dropMesh below can end it while storeMesh still needs both.
    coreplayer::SCharacter& c = owner->m_character;
    const int32_t key = owner->m_key;
    auto* first = static_cast<DefinitionEntry*>(c.findMesh(key));
    if (first == owner) {
        // Owner holds the rest of the chain through m_next, so that is moved out before the drop;
        // otherwise the other caches' holders would end with it.
        std::unique_ptr<DefinitionEntry> rest = std::move(owner->m_next);
        c.dropMesh(key);
        if (rest)
            c.storeMesh(nullptr, key, std::move(rest));
        return;
    }
    for (DefinitionEntry* held = first; held; held = held->m_next.get()) {
        if (held->m_next.get() == owner) {
            // The assignment takes over owner's m_next and then deletes owner, whose m_entry is
            // already null, so the entry is left for the cache to delete.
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
    // The casts are unchecked and rest on m_morph, set when the holder was made. A ratio of 32768
    // gives 0.5, and the highest, 65535, stays just below 1.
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

// The entry keeps ownership of the shape, so the pointer is good only until the entry is evicted
// or deleted.
render::TessellatedShape* DefinitionEntry::useGlyphShape()
{
    if (!m_entry || m_morph || m_key < 0)
        return nullptr;
    auto* entry = static_cast<CachedShapeEntry*>(m_entry);
    if (entry->shapes().empty())
        return nullptr;
    // The shape is drawn without going through draw, so its use is reported to the cache here.
    if (GpuResourceCache* c = entry->cache())
        c->touch(*entry);
    return entry->shapes().front().get();
}

} // namespace render::gpu
