/*
 * Draws text runs as coloured quads from cached coverage textures. drawRun works out the run's
 * pixel rectangle, builds a key from its characters and looks for an entry under the current font.
 * A usable hit moves to the front of the list and is drawn at once; otherwise old entries are
 * evicted, the caller's callback fills a coverage buffer, and the uploaded texture becomes the
 * newest entry. setFont has to come before the first drawRun. The running pixel total has to
 * change with every entry added or removed, since eviction relies on it.
 */
#include "render/gpu/atlas/TextRunTextureCache.h"

#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/raster/primitives/Matrix.h"

#include <algorithm>

namespace render::gpu {

namespace {

constexpr int32_t kCoverageFormat = 14;
// Font kinds from this one up render codes of 128 and above as UTF-16.
constexpr int32_t kFirstWideFontKind = 6;

} // namespace

TextRunKey TextRunKey::of(const uint16_t* codes, int32_t count, int32_t fontKind)
{
    TextRunKey key;
    // One code of 128 or more switches the whole run to UTF-16 in a wide font kind. With kind 6,
    // codes 0x41 and 0xE9 both go to units; with kind 5 they become the bytes 41 E9.
    const bool narrow = fontKind < kFirstWideFontKind || std::all_of(codes, codes + count, [](uint16_t c) {
        return c < 128;
    });
    key.wide = !narrow;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t c = codes[i];
        if (key.wide) {
            key.units.push_back(char16_t(c));
        } else if (c >= 256) {
            // High byte first: 0x0141 is stored as 01 41.
            key.bytes.push_back(uint8_t(c >> 8));
            key.bytes.push_back(uint8_t(c));
        } else {
            key.bytes.push_back(uint8_t(c));
        }
    }
    return key;
}

// A run's texture and where it was cut.
class TextRunTextureCache::Entry final : public render::TextureSource {
public:
    explicit Entry(GpuDisplayRenderer& renderer)
        : renderer(renderer)
        , texture(this)
    {
    }
    // The release goes through the stored renderer reference, so the renderer has to outlive the
    // cache and its entries.
    ~Entry() override { texture.release(&renderer, false); }
    bool bindTexture(render::GpuDisplayRenderer*, int unit, int, int filter) override
    {
        // The renderer passed in is ignored; the texture stays with the one it was created for.
        return texture.bind(&renderer, unit, filter);
    }
    void unbindTexture(render::GpuDisplayRenderer*, int unit) override { texture.unbind(&renderer, unit); }
    void releaseTexture(render::GpuDisplayRenderer*, bool keepName) override { texture.release(&renderer, keepName); }
    int32_t width() const override { return w; }
    int32_t height() const override { return h; }
    uint32_t textureFormatFlags(render::GpuDisplayRenderer*) override { return 0; }

    GpuDisplayRenderer& renderer;
    GpuTexture texture;
    int32_t font = -1;
    TextRunKey key;
    bool clipped = false;
    // Origin offsets of a run too large for the store, compared on a hit; both stay 0 for other
    // runs.
    int32_t clipX = 0, clipY = 0;
    // Position of the run's origin inside the texture, subtracted from the drawing position to
    // place the quad.
    int32_t offsetX = 0, offsetY = 0;
    int32_t w = 0, h = 0;
};

TextRunTextureCache::TextRunTextureCache(GpuDisplayRenderer& renderer, int32_t storeWidth, int32_t storeHeight)
    : m_renderer(renderer)
    , m_storeWidth(std::max(storeWidth, 0))
    , m_storeHeight(std::max(storeHeight, 0))
{
}

TextRunTextureCache::~TextRunTextureCache() = default;

void TextRunTextureCache::setFont(const TextRunFont& font)
{
    auto it = std::find(m_fonts.begin(), m_fonts.end(), font);
    if (it == m_fonts.end()) {
        m_fonts.push_back(font);
        it = m_fonts.end() - 1;
    }
    // An index stays valid as a font identity because fonts are only appended, never removed or
    // reordered. Setting an earlier font again finds its old index, and with it its cached runs.
    m_font = int32_t(it - m_fonts.begin());
}

TextRunTextureCache::Entry* TextRunTextureCache::find(const TextRunKey& key)
{
    for (const std::unique_ptr<Entry>& e : m_entries) {
        if (e->font == m_font && e->key == key)
            return e.get();
    }
    return nullptr;
}

void TextRunTextureCache::evict(int64_t need)
{
    // Drops the oldest entries until the new one fits. With a budget of 10000, a total of 9000 and
    // a need of 2500, at least 1500 pixels have to go. A need above the whole budget empties the
    // list and the loop ends there.
    while (!m_entries.empty() && budget() < need + m_total) {
        m_total -= int64_t(m_entries.back()->w) * m_entries.back()->h;
        m_entries.pop_back();
    }
}

bool TextRunTextureCache::clippedQuad(const SRECT& d, const SRECT& clip, float positions[8], float texCoords[8])
{
    SRECT c;
    SRECT::intersect(c, d, clip);
    // Returning here on an empty cut also keeps the divisions by the destination's size below away
    // from zero.
    if (c.isEmpty() || c.xmin >= c.xmax || c.ymin >= c.ymax)
        return false;
    const float w = float(d.xmax - d.xmin), h = float(d.ymax - d.ymin);
    const int32_t xs[4] = {c.xmin, c.xmax, c.xmax, c.xmin};
    const int32_t ys[4] = {c.ymin, c.ymin, c.ymax, c.ymax};
    for (int i = 0; i < 4; ++i) {
        positions[2 * i] = float(xs[i]);
        positions[2 * i + 1] = float(ys[i]);
        // A destination from x 10 to 110 cut at x 35 starts at texture coordinate 0.25, so
        // clipping trims the picture instead of squeezing it.
        texCoords[2 * i] = float(xs[i] - d.xmin) / w;
        texCoords[2 * i + 1] = float(ys[i] - d.ymin) / h;
    }
    return true;
}

bool TextRunTextureCache::drawQuad(Entry& entry, const SRECT& destination, uint32_t argb, const SRECT& clip)
{
    float positions[8], texCoords[8];
    if (!clippedQuad(destination, clip, positions, texCoords))
        return false;
    const uint32_t colors[4] = {argb, argb, argb, argb};
    // Two triangles sharing the diagonal from corner 0 to corner 2, matching the corner order of
    // clippedQuad.
    static constexpr uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
    MATRIX scale;
    const int32_t samples = std::max(m_renderer.antialiasSamples(), 1);
    // The scale is 16.16 fixed point: 4 samples give 0x40000. The lower limit of 1 keeps a
    // renderer without antialiasing from scaling the quad to nothing.
    MATRIX::setScaleFixed(samples << 16, samples << 16, scale);
    return m_renderer.buildVertexColorProgram(scale, entry)
        && m_renderer.drawIndexedTexturedTriangles(positions, texCoords, reinterpret_cast<const uint8_t*>(colors),
            kIndices, 6);
}

bool TextRunTextureCache::drawRun(const TextRun& run, int32_t x, int32_t y, uint32_t argb, const SRECT& clip,
    const SRECT& fieldClip, const Render& render)
{
    if (m_font < 0 || !run.codes || run.count <= 0 || m_storeWidth <= 0 || m_storeHeight <= 0)
        return false;
    const TextRunFont& font = m_fonts[size_t(m_font)];
    const int32_t lineHeight = font.below + font.above;
    const int32_t advance = int32_t(run.advance);
    // A quarter of the line height is added on the right. With above 12, below 4 and an advance of
    // 50, a run at (10, 100) covers x 10 to 64 and y 88 to 112.
    SRECT bounds {x, x + advance + (lineHeight >> 2), y - font.above, y + font.below + 8};
    SRECT::intersect(bounds, bounds, fieldClip);
    if (bounds.isEmpty())
        return false;
    const bool clipped = m_storeHeight < lineHeight + 8 || m_storeWidth < advance + (lineHeight >> 2);
    if (clipped) {
        // The minimum edges are raised first because the maximum edges are measured from them.
        // With a store 512 wide, -30 to 700 becomes 0 to 512, and an x of -30 then gives an
        // offsetX of -30.
        bounds.xmin = std::max(bounds.xmin, 0);
        bounds.ymin = std::max(bounds.ymin, 0);
        bounds.xmax = std::min(bounds.xmax, bounds.xmin + m_storeWidth);
        bounds.ymax = std::min(bounds.ymax, bounds.ymin + m_storeHeight);
    }
    const int32_t width = bounds.xmax - bounds.xmin;
    const int32_t height = bounds.ymax - bounds.ymin;
    if (width <= 0 || height <= 0)
        return false;
    const TextRunKey key = TextRunKey::of(run.codes, run.count, run.fontKind);
    const int32_t offsetX = x - bounds.xmin, offsetY = y - bounds.ymin;
    if (Entry* hit = find(key)) {
        // An entry not marked clipped is reused at any position. A clipped one holds just a window
        // of its run, so the same offsets and size are required.
        const bool fits = !hit->clipped
            || (clipped && hit->clipX == offsetX && hit->clipY == offsetY && hit->w == width && hit->h == height);
        if (fits && hit->texture.isValid()) {
            // splice relinks the list node without moving the entry, so hit stays valid while the
            // entry becomes the last to be evicted.
            m_entries.splice(m_entries.begin(), m_entries,
                std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.get() == hit; }));
            const SRECT at {x - hit->offsetX, x - hit->offsetX + hit->w, y - hit->offsetY, y - hit->offsetY + hit->h};
            return drawQuad(*hit, at, argb, clip);
        }
        // The size is subtracted first because remove_if destroys the entry that hit points to.
        // The run is then rendered again below, which leaves a single entry per font and key.
        m_total -= int64_t(hit->w) * hit->h;
        m_entries.remove_if([&](const auto& e) { return e.get() == hit; });
    }
    evict(int64_t(width) * height);
    std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
    // A failure here or in the upload caches nothing and leaves the total unchanged, but entries
    // already evicted stay gone.
    if (!render(coverage.data(), width, height, offsetX, offsetY))
        return false;
    auto entry = std::make_unique<Entry>(m_renderer);
    if (!entry->texture.allocate(&m_renderer, width, height, kCoverageFormat)
        || !entry->texture.upload(&m_renderer, 0, 0, width, height, coverage.data(), width, kCoverageFormat, nullptr))
        return false;
    ++m_uploads;
    entry->font = m_font;
    entry->key = key;
    entry->clipped = clipped;
    entry->clipX = clipped ? offsetX : 0;
    entry->clipY = clipped ? offsetY : 0;
    entry->offsetX = offsetX;
    entry->offsetY = offsetY;
    entry->w = width;
    entry->h = height;
    // The reference is to the entry itself, so it survives moving the owning pointer into the
    // list.
    Entry& drawn = *entry;
    m_entries.push_front(std::move(entry));
    m_total += int64_t(width) * height;
    // The entry stays cached even if clip hides the whole quad and this returns false.
    return drawQuad(drawn, bounds, argb, clip);
}

} // namespace render::gpu
