#pragma once
// The GPU forms of a movie's shape and morph definitions, kept on their
// characters (one per character, beside the glyph meshes of fonts) and in
// the renderer's resource cache. The cache evicts an entry when its bytes
// pass the limit and empties itself before the renderer lets its GL objects
// go: the character then forgets the entry, and its next draw reads the
// definition again. A character that ends deletes its entry, which leaves
// the cache.

#include "player/display/character/CharacterMeshCache.h"

#include <cstdint>

namespace coreplayer {
struct DefinitionDraw;
struct TransformState;
}

namespace render::gpu {

class GpuCacheEntry;
class GpuDisplayRenderer;
class GpuResourceCache;

class DefinitionEntry final : public coreplayer::CharacterMesh {
public:
    // Glyph meshes are keyed by glyph index (0 up).
    static constexpr int32_t kKey = -2;

    // The definition's entry for 'renderer', read into its path sink when
    // the character holds none for it; null when the records cannot be read.
    static DefinitionEntry* of(const coreplayer::DefinitionDraw& draw, GpuDisplayRenderer& renderer);

    ~DefinitionEntry() override;
    size_t byteSize() const override;
    // Draws under 'state' (sub-samples, as the renderer's sample scale
    // says); false when a part could not be drawn.
    bool draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, uint16_t ratio);

private:
    DefinitionEntry(coreplayer::SCharacter& character, GpuResourceCache& cache, GpuCacheEntry* entry, bool morph);
    static void evicted(void* self, GpuCacheEntry* entry);

    coreplayer::SCharacter& m_character;
    GpuResourceCache* m_cache;
    GpuCacheEntry* m_entry; // the cache's; null when the records failed
    bool m_morph;
};

} // namespace render::gpu
