#pragma once
// Runs of text drawn through the GPU renderer as textures: a run is
// rendered once in software into coverage bytes, uploaded as a one-byte
// texture and drawn as a coloured quad, and kept, keyed by its font and
// its characters, newest first, within a budget of pixels, so that
// unchanged text is drawn again from its texture. The key keeps every
// byte with its length: a code of 256 or more is two bytes, and a low
// byte of 0 must not end it.

#include "render/bitmaps/core/TextureSource.h"
#include "render/gpu/renderer/GpuTexture.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace render::gpu {

class GpuDisplayRenderer;

// The font a run is drawn in, as far as it changes the rendered pixels.
struct TextRunFont {
    std::string name;
    uint16_t styleBits = 0;   // bold 1, italic 2
    uint16_t fontNumber = 0;
    // The two line metrics of the text context (their sum is the line
    // height): a run's rectangle reaches 'above' over its origin and
    // 'below' + 8 under it.
    int16_t below = 0;
    int16_t above = 0;
    bool operator==(const TextRunFont&) const = default;
};

// A run's characters as a cache key: bytes (codes of 256 and above as two,
// high first) or, in a wide font kind with a code of 128 or more, UTF-16.
struct TextRunKey {
    bool wide = false;
    std::vector<uint8_t> bytes;
    std::u16string units;
    bool operator==(const TextRunKey&) const = default;
    static TextRunKey of(const uint16_t* codes, int32_t count, int32_t fontKind);
};

struct TextRun {
    const uint16_t* codes = nullptr;
    int32_t count = 0;
    int32_t fontKind = 0;
    float advance = 0;        // pixels
};

class TextRunTextureCache {
public:
    // Renders the run into 'coverage' (width x height bytes, rows top to
    // bottom, cleared to 0) with its origin at (x, y) of that rectangle.
    using Render = std::function<bool(uint8_t* coverage, int32_t width, int32_t height, int32_t x, int32_t y)>;

    // 'storeWidth' x 'storeHeight': the scratch store the runs are
    // rendered into, whose pixel count is the budget.
    TextRunTextureCache(GpuDisplayRenderer& renderer, int32_t storeWidth, int32_t storeHeight);
    ~TextRunTextureCache();
    TextRunTextureCache(const TextRunTextureCache&) = delete;
    TextRunTextureCache& operator=(const TextRunTextureCache&) = delete;

    // The font of the runs that follow.
    void setFont(const TextRunFont& font);
    // Draws the run with its origin at (x, y) in 'argb', cut to 'clip' and
    // to the field's clip (pixels); false when nothing was drawn.
    bool drawRun(const TextRun& run, int32_t x, int32_t y, uint32_t argb, const SRECT& clip, const SRECT& fieldClip,
        const Render& render);

    size_t entryCount() const { return m_entries.size(); }
    int64_t totalPixels() const { return m_total; }
    uint64_t uploads() const { return m_uploads; }
    int64_t budget() const { return int64_t(m_storeWidth) * m_storeHeight; }

    // The corners of a quad of 'destination' cut to 'clip', and their
    // texture coordinates relative to the destination's top-left, as a
    // fraction of its size; false when nothing is left.
    static bool clippedQuad(const SRECT& destination, const SRECT& clip, float positions[8], float texCoords[8]);

private:
    class Entry;
    Entry* find(const TextRunKey& key);
    void evict(int64_t need);
    bool drawQuad(Entry& entry, const SRECT& destination, uint32_t argb, const SRECT& clip);

    GpuDisplayRenderer& m_renderer;
    int32_t m_storeWidth;
    int32_t m_storeHeight;
    std::vector<TextRunFont> m_fonts;
    int32_t m_font = -1;
    std::list<std::unique_ptr<Entry>> m_entries;   // newest first
    int64_t m_total = 0;
    uint64_t m_uploads = 0;
};

} // namespace render::gpu
