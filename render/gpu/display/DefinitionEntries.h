#pragma once
// The GPU forms of a movie's shape and morph definitions, kept on their
// characters (one per character and renderer, beside the glyph meshes of
// fonts: the character's slot holds the first renderer's entry, which
// holds the next renderer's, and so on) and in each renderer's resource
// cache. A cache evicts an entry when its bytes pass the limit and empties
// itself before its renderer lets its GL objects go: the character then
// forgets that entry, keeping the other renderers', and its next draw by
// that renderer reads the definition again. A character that ends deletes
// its entries, which leave their caches. Records that cannot be read give
// no entry to any renderer.

#include "player/display/character/CharacterMeshCache.h"

#include <cstdint>
#include <memory>

namespace coreplayer {
struct DefinitionDraw;
struct TransformState;
}

namespace render::gpu {

class GpuCacheEntry;
class GpuDisplayRenderer;
class GpuResourceCache;
struct GpuNineSlice;

class DefinitionEntry final : public coreplayer::CharacterMesh {
public:
    // Glyph meshes are keyed by glyph index (0 up).
    static constexpr int32_t kKey = -2;

    // The definition's entry for 'renderer', read into its path sink when
    // the character holds none for it; null when the records cannot be
    // read.
    static DefinitionEntry* of(const coreplayer::DefinitionDraw& draw, GpuDisplayRenderer& renderer);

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

private:
    DefinitionEntry(coreplayer::SCharacter& character, GpuResourceCache& cache, GpuCacheEntry* entry, bool morph);
    static void evicted(void* self, GpuCacheEntry* entry);

    coreplayer::SCharacter& m_character;
    GpuResourceCache* m_cache;
    GpuCacheEntry* m_entry; // the cache's; null when the records failed
    bool m_morph;
    // The next renderer's entry of the same character.
    std::unique_ptr<DefinitionEntry> m_next;
};

} // namespace render::gpu
