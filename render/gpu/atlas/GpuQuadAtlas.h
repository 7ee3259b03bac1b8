#pragma once
// Glyph images packed into 512 x 512 texture pages and drawn as coloured
// quads, one indexed draw per page and flush. Images new to a page are
// uploaded once into their rectangle; a page drawn in a frame takes no new
// images until the frame ends, and at the end of a frame that opened a
// page, small pages are merged. A page's batch is drawn in runs of 16384
// quads, the most 16-bit indices with four vertices a quad can name.
// Each image is held, through the glyph renderer that made it, until the
// atlas drops it (a merge that leaves it out, or a release): images are
// found by address, so one freed while held could be mistaken for a new
// image at the same address.

#include "render/bitmaps/core/TextureSource.h"
#include "render/gpu/atlas/RectPacker.h"
#include "render/gpu/renderer/GpuGlyphAtlas.h"
#include "render/gpu/renderer/GpuTexture.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace render::gpu {

class GpuDisplayRenderer;
class AtlasPage;

class GpuQuadAtlas final : public GpuGlyphAtlas {
public:
    static constexpr int32_t kPageSize = 512;
    static constexpr int32_t kMaxQuadsPerDraw = 16384;
    // A page using more than half its area is not merged.
    static constexpr int64_t kMergeArea = 0x20000;
    // The atlas keeps every image it was given: past this many pages at the
    // end of a frame it lets go of all of them (the images the next frames
    // draw are placed and uploaded again), so text that keeps changing
    // holds neither GPU memory nor the glyph cache's images without bound.
    static constexpr size_t kMaxPages = 32;

    explicit GpuQuadAtlas(GpuDisplayRenderer& renderer);
    ~GpuQuadAtlas() override;
    GpuQuadAtlas(const GpuQuadAtlas&) = delete;
    GpuQuadAtlas& operator=(const GpuQuadAtlas&) = delete;

    // Images with a side of 0 or above 512 pixels are ignored.
    void addQuad(GlyphImage* image, GlyphRasterContext* owner, const GlyphQuadBounds& bounds, uint32_t argb) override;
    // Places the queued quads' images and draws every page's batch.
    void flush() override;
    // Pages drawn take images again; pages opened this frame are merged
    // where they are small enough; past kMaxPages everything is let go.
    void endFrame() override;
    // Drops every page and image (their references included).
    void release() override;

    size_t pageCount() const { return m_pages.size(); }
    size_t imageCount() const { return m_images.size(); }
    // Images uploaded and page runs drawn since construction.
    uint64_t uploads() const { return m_uploads; }
    uint64_t draws() const { return m_draws; }
    // The page and rectangle of an image the atlas holds (null when none).
    const AtlasPage* pageOf(const GlyphImage* image) const;
    const PackedRect* rectOf(const GlyphImage* image) const;

    struct Image {
        GlyphImage* source = nullptr;
        GlyphRasterContext* owner = nullptr;
        std::optional<PackedRect> rect;
        AtlasPage* page = nullptr;
        bool needsUpload = true;
    };

private:
    struct Pending {
        Image* image;
        GlyphQuadBounds bounds;
        uint32_t argb;
    };
    bool place(Image& image);
    // The atlas's reference back; the entry stays.
    static void dropReference(const Image& image);
    void releaseImage(Image& image);
    void drawPage(AtlasPage& page);
    void mergePages();
    void merge(AtlasPage& into, AtlasPage& from);

    GpuDisplayRenderer& m_renderer;
    std::vector<std::unique_ptr<AtlasPage>> m_pages;
    std::vector<Pending> m_pending;
    std::unordered_map<const GlyphImage*, std::unique_ptr<Image>> m_images;
    bool m_dirty = false;
    bool m_pagesDrawn = false;
    bool m_newPage = false;
    uint64_t m_uploads = 0;
    uint64_t m_draws = 0;
};

// One page: its packer, its images in image order, the texture covering
// its used part, and the quads waiting to be drawn.
class AtlasPage final : public render::TextureSource {
public:
    explicit AtlasPage(GpuDisplayRenderer& renderer);
    ~AtlasPage() override;

    bool bindTexture(render::GpuDisplayRenderer* renderer, int unit, int levels, int filter) override;
    void unbindTexture(render::GpuDisplayRenderer* renderer, int unit) override;
    void releaseTexture(render::GpuDisplayRenderer* renderer, bool keepName) override;
    int32_t width() const override { return m_textureWidth; }
    int32_t height() const override { return m_textureHeight; }
    uint32_t textureFormatFlags(render::GpuDisplayRenderer*) override { return 0; }

    RectPacker& packer() { return m_packer; }
    const RectPacker& packer() const { return m_packer; }
    int32_t quadCount() const { return int32_t(m_colors.size() / 4); }
    bool drawnThisFrame() const { return m_drawnThisFrame; }

private:
    friend class GpuQuadAtlas;
    void addQuad(const GpuQuadAtlas::Image& image, const GlyphQuadBounds& bounds, uint32_t argb);
    void clearBatch();

    GpuDisplayRenderer& m_renderer;
    std::vector<GpuQuadAtlas::Image*> m_images;
    GpuTexture m_texture;
    bool m_hasTexture = false;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    RectPacker m_packer;
    std::vector<float> m_positions;
    std::vector<float> m_texels;
    std::vector<uint32_t> m_colors;
    bool m_drawnThisFrame = false;
};

// Gives 'renderer' the factory of these atlases.
void installQuadAtlas(GpuDisplayRenderer& renderer);

} // namespace render::gpu
