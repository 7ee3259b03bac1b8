#pragma once
// The GPU forms of a movie's shape and morph definitions and of its fonts'
// outline glyphs, kept on their characters (one per character, or per
// glyph of a font, and renderer: the slot holds the first renderer's
// entry, which holds the next renderer's, and so on) and in each
// renderer's resource cache. A cache evicts an entry when its bytes pass
// the limit and empties
// itself before its renderer lets its GL objects go: the character then
// forgets that entry, keeping the other renderers', and its next draw by
// that renderer reads the definition again. A character that ends deletes
// its entries, which leave their caches. Records that cannot be read give
// no entry to any renderer.

#include "player/display/character/CharacterMeshCache.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace coreplayer {
struct DefinitionDraw;
struct DefinitionGlyph;
struct TransformState;
}

namespace render {
class TessellatedShape;
}

namespace render::gpu {

class GpuCacheEntry;
class GpuDisplayRenderer;
class GpuResourceCache;
struct GpuNineSlice;

class DefinitionEntry final : public coreplayer::CharacterMesh {
public:
    // A definition's slot; a font's glyphs are kept by glyph index (0 up).
    static constexpr int32_t kKey = -2;

    // The definition's entry for 'renderer', read into its path sink when
    // the character holds none for it; null when the records cannot be
    // read.
    static DefinitionEntry* of(const coreplayer::DefinitionDraw& draw, GpuDisplayRenderer& renderer);
    // The glyph's entry for 'renderer' (one shape), read from its records
    // when its font holds none for it; null when they cannot be read.
    static DefinitionEntry* ofGlyph(const coreplayer::DefinitionGlyph& glyph, GpuDisplayRenderer& renderer);
    // A static text's entry for 'renderer' under 'matrix' (the node's; its
    // translation aside), kept while that stays and made by 'read' when
    // there is none or it changed; null when 'read' gives none.
    static DefinitionEntry* ofText(coreplayer::SCharacter& text, const MATRIX& matrix, GpuDisplayRenderer& renderer,
        const std::function<std::unique_ptr<GpuCacheEntry>()>& read);

    ~DefinitionEntry() override;
    size_t byteSize() const override;
    // Draws under 'state' (sub-samples, as the renderer's sample scale
    // says), through 'nineSlice' when given; false when a part could not
    // be drawn.
    bool draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, uint16_t ratio,
        const GpuNineSlice* nineSlice = nullptr);
    // Whether the definition at 'ratio' maps through 'grid' as the
    // rasteriser maps its edges (nineSliceMapsAsEdges).
    bool mapsAsEdges(const GpuNineSlice& grid, uint16_t ratio);
    // A glyph's shape, its use recorded in its cache; null when the entry
    // is not a glyph's.
    render::TessellatedShape* useGlyphShape();

private:
    DefinitionEntry(coreplayer::SCharacter& character, int32_t key, GpuResourceCache& cache, GpuCacheEntry* entry,
        bool morph);
    // The character's entry under 'key' for the renderer, made from what
    // 'read' gives when there is none.
    template<typename Read>
    static DefinitionEntry* entryFor(coreplayer::SCharacter& character, int32_t key, bool morph,
        GpuDisplayRenderer& renderer, Read read, const MATRIX* matrix = nullptr);
    static void evicted(void* self, GpuCacheEntry* entry);

    coreplayer::SCharacter& m_character;
    int32_t m_key;
    GpuResourceCache* m_cache;
    GpuCacheEntry* m_entry; // the cache's; null when the records failed
    bool m_morph;
    // A text's: the node's matrix its entry was made under.
    MATRIX m_matrix;
    // The next renderer's entry of the same character.
    std::unique_ptr<DefinitionEntry> m_next;
};

} // namespace render::gpu
