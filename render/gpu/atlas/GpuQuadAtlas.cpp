/*
 * Packs glyph images into texture pages and turns quads into indexed draws. A quad whose image
 * already has a page joins that page's batch at once; the others wait until flush places their
 * images, uploads them and draws the batches. endFrame then opens drawn pages to new images again
 * and merges small ones. m_images owns the image entries, while the pages and the pending list
 * hold bare pointers to them, so an entry may be erased only when these pointers will not be used
 * again.
 */
#include "render/gpu/atlas/GpuQuadAtlas.h"

#include "base/SpinLock.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/primitives/Matrix.h"

#include <algorithm>
#include <mutex>

namespace render::gpu {

namespace {

constexpr int32_t kCoverageFormat = 14;

// Image order: taller first, then wider.
bool before(const GlyphImage& a, const GlyphImage& b)
{
    return a.height != b.height ? a.height > b.height : a.width > b.width;
}

// Where a new entry goes: before the first that it does not follow.
template <class T, class Of>
void insertInImageOrder(std::vector<T>& list, T item, Of of)
{
    // An item goes ahead of entries of its own size: with heights 20, 12 and 8 of equal width, a
    // new 12 lands between 20 and the old 12.
    auto at = std::find_if(list.begin(), list.end(), [&](const T& e) { return !before(*of(e), *of(item)); });
    list.insert(at, item);
}

// The quads' indices, the same for every run of a batch.
const std::vector<uint16_t>& quadIndices()
{
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> out;
        out.reserve(size_t(GpuQuadAtlas::kMaxQuadsPerDraw) * 6);
        for (int32_t q = 0; q < GpuQuadAtlas::kMaxQuadsPerDraw; ++q) {
            // Quad 1 gives 4, 5, 6, 5, 6, 7: two triangles sharing the edge between its second and
            // third vertices. The last quad ends at 4 * 16383 + 3 = 65535, the largest 16-bit
            // index.
            const uint16_t b = uint16_t(4 * q);
            for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 2),
                     uint16_t(b + 3)})
                out.push_back(i);
        }
        return out;
    }();
    return indices;
}

} // namespace

AtlasPage::AtlasPage(GpuDisplayRenderer& renderer)
    : m_renderer(renderer)
    , m_texture(this)
{
    m_packer.reset(GpuQuadAtlas::kPageSize, GpuQuadAtlas::kPageSize);
}

AtlasPage::~AtlasPage() { m_texture.release(&m_renderer, false); }

bool AtlasPage::bindTexture(render::GpuDisplayRenderer*, int unit, int, int filter)
{
    // The page uses the renderer it was made with and ignores the one passed in.
    return m_texture.bind(&m_renderer, unit, filter);
}

void AtlasPage::unbindTexture(render::GpuDisplayRenderer*, int unit) { m_texture.unbind(&m_renderer, unit); }

void AtlasPage::releaseTexture(render::GpuDisplayRenderer*, bool keepName)
{
    m_texture.release(&m_renderer, keepName);
    // Makes the next drawPage allocate a texture again and upload every image of the page, not
    // just the new ones.
    m_hasTexture = false;
}

void AtlasPage::addQuad(const GpuQuadAtlas::Image& image, const GlyphQuadBounds& b, uint32_t argb)
{
    const PackedRect& r = *image.rect;
    // Kept in texels, because the texture's size may not be settled until drawPage, which scales
    // them.
    const float x = float(r.x), y = float(r.y);
    const float w = float(image.source->width), h = float(image.source->height);
    m_positions.insert(m_positions.end(), {float(b.xmin), float(b.ymin), float(b.xmax), float(b.ymin), float(b.xmin),
                                              float(b.ymax), float(b.xmax), float(b.ymax)});
    // The ymin vertices take the rectangle's far edge and the ymax ones its start: an image 12
    // high at y = 20 gets 32 at ymin and 20 at ymax.
    m_texels.insert(m_texels.end(), {x, y + h, x + w, y + h, x, y, x + w, y});
    m_colors.insert(m_colors.end(), {argb, argb, argb, argb});
}

void AtlasPage::clearBatch()
{
    m_positions.clear();
    m_texels.clear();
    m_colors.clear();
}

GpuQuadAtlas::GpuQuadAtlas(GpuDisplayRenderer& renderer)
    : GpuGlyphAtlas(&renderer)
    , m_renderer(renderer)
{
}

GpuQuadAtlas::~GpuQuadAtlas() { release(); }

void GpuQuadAtlas::release()
{
    // The pending list and the pages point into m_images, so they go first.
    m_pending.clear();
    m_pages.clear();
    // dropReference leaves the map alone, which the loop needs; releaseImage would erase the entry
    // being visited.
    for (auto& [source, image] : m_images)
        dropReference(*image);
    m_images.clear();
    m_dirty = m_pagesDrawn = m_newPage = false;
}

const AtlasPage* GpuQuadAtlas::pageOf(const GlyphImage* image) const
{
    auto it = m_images.find(image);
    return it == m_images.end() ? nullptr : it->second->page;
}

const PackedRect* GpuQuadAtlas::rectOf(const GlyphImage* image) const
{
    auto it = m_images.find(image);
    return it == m_images.end() || !it->second->rect ? nullptr : &*it->second->rect;
}

void GpuQuadAtlas::addQuad(GlyphImage* source, GlyphRasterContext* owner, const GlyphQuadBounds& bounds, uint32_t argb)
{
    if (!source || !source->pixels || source->width == 0 || source->height == 0 || source->width > kPageSize
        || source->height > kPageSize)
        return;
    m_dirty = true;
    std::unique_ptr<Image>& slot = m_images[source];
    // A null slot means the image is new, so its reference is taken once however many quads use
    // it. dropReference has to mirror the owner test made here.
    if (!slot) {
        slot = std::make_unique<Image>();
        slot->source = source;
        slot->owner = owner;
        if (owner)
            owner->retainImage(source);
        else
            source->referenceCount.fetch_add(1);
    }
    Image* image = slot.get();
    // This holds for a page already drawn this frame as well; only images without a page are kept
    // off it.
    if (image->page) {
        image->page->addQuad(*image, bounds, argb);
        return;
    }
    insertInImageOrder(m_pending, Pending {image, bounds, argb}, [](const Pending& p) { return p.image->source; });
}

bool GpuQuadAtlas::place(Image& image)
{
    const int32_t w = image.source->width, h = image.source->height;
    for (const std::unique_ptr<AtlasPage>& page : m_pages) {
        if (page->m_drawnThisFrame)
            continue;
        if (std::optional<PackedRect> r = page->m_packer.allocate(w, h)) {
            image.rect = r;
            image.page = page.get();
            image.needsUpload = true;
            insertInImageOrder(page->m_images, &image, [](const Image* i) { return i->source; });
            return true;
        }
    }
    // The new page goes to the front, so it is the first one tried for the next image.
    m_pages.insert(m_pages.begin(), std::make_unique<AtlasPage>(m_renderer));
    m_newPage = true;
    AtlasPage& page = *m_pages.front();
    image.rect = page.m_packer.allocate(w, h);
    // The image is left without a page, so flush skips this quad and a later addQuad queues the
    // image again.
    if (!image.rect)
        return false;
    image.page = &page;
    image.needsUpload = true;
    page.m_images.push_back(&image);
    return true;
}

void GpuQuadAtlas::flush()
{
    if (!m_dirty)
        return;
    for (const Pending& p : m_pending) {
        // Several quads may wait for one image; the first places it and the rest find its page
        // set.
        if (!p.image->page && !place(*p.image))
            continue;
        p.image->page->addQuad(*p.image, p.bounds, p.argb);
    }
    m_pending.clear();
    for (const std::unique_ptr<AtlasPage>& page : m_pages) {
        drawPage(*page);
        if (page->m_drawnThisFrame)
            m_pagesDrawn = true;
    }
    m_dirty = false;
}

void GpuQuadAtlas::drawPage(AtlasPage& page)
{
    const int32_t quads = page.quadCount();
    if (quads == 0)
        return;
    RectPacker& packer = page.m_packer;
    // The texture gets its size from the used extent and keeps it until it is next allocated, so
    // images placed later have to fit inside that extent.
    packer.dropFreeOutsideUsed();
    // A missing or lost texture has no contents, so every image is uploaded, whatever its
    // needsUpload says.
    const bool fresh = !page.m_hasTexture || !page.m_texture.isValid();
    bool ready = true;
    if (fresh) {
        page.m_textureWidth = packer.usedXmax();
        page.m_textureHeight = packer.usedYmax();
        ready = page.m_texture.allocate(&m_renderer, page.m_textureWidth, page.m_textureHeight, kCoverageFormat);
        page.m_hasTexture = ready;
        if (!ready)
            page.m_texture.release(&m_renderer, false);
    }
    if (ready) {
        for (Image* image : page.m_images) {
            if (!fresh && !image->needsUpload)
                continue;
            const GlyphImage& s = *image->source;
            page.m_texture.upload(&m_renderer, image->rect->x, image->rect->y, s.width, s.height,
                static_cast<const uint8_t*>(s.pixels), s.width, kCoverageFormat, nullptr);
            image->needsUpload = false;
            ++m_uploads;
        }
        // Texels into texture coordinates.
        const float sx = 1.0f / float(std::max(page.m_textureWidth, 1));
        const float sy = 1.0f / float(std::max(page.m_textureHeight, 1));
        // Scales in place, once per batch, as clearBatch empties the list afterwards. In a texture
        // 256 wide, texel 64 becomes 0.25.
        for (size_t i = 0; i < page.m_texels.size(); i += 2) {
            page.m_texels[i] *= sx;
            page.m_texels[i + 1] *= sy;
        }
        MATRIX scale;
        const int32_t samples = std::max(m_renderer.antialiasSamples(), 1);
        // The shift makes 16.16 fixed point: 4 samples become 262144, a scale of 4.
        MATRIX::setScaleFixed(samples << 16, samples << 16, scale);
        if (m_renderer.buildVertexColorProgram(scale, page)) {
            const std::vector<uint16_t>& indices = quadIndices();
            // 40000 quads go out as runs of 16384, 16384 and 7232. The array pointers move on by
            // whole quads, so each run uses the same indices from 0.
            for (int32_t first = 0; first < quads; first += kMaxQuadsPerDraw) {
                const int32_t run = std::min(quads - first, kMaxQuadsPerDraw);
                m_renderer.drawIndexedTexturedTriangles(page.m_positions.data() + size_t(first) * 8,
                    page.m_texels.data() + size_t(first) * 8,
                    reinterpret_cast<const uint8_t*>(page.m_colors.data() + size_t(first) * 4), indices.data(),
                    run * 6);
                ++m_draws;
            }
        }
    }
    // Reached also when the texture or the program was not ready; those quads are dropped, not
    // tried again.
    page.clearBatch();
    page.m_drawnThisFrame = true;
}

void GpuQuadAtlas::endFrame()
{
    if (m_pagesDrawn) {
        // Has to come before mergePages, since merge gives no rectangles on a page still marked as
        // drawn.
        for (const std::unique_ptr<AtlasPage>& page : m_pages)
            page->m_drawnThisFrame = false;
    }
    if (m_newPage)
        mergePages();
    m_pagesDrawn = m_newPage = false;
    // Counted after merging, so only pages that could not be joined weigh against the limit.
    if (m_pages.size() > kMaxPages)
        release();
}

void GpuQuadAtlas::mergePages()
{
    auto smaller = [](const std::unique_ptr<AtlasPage>& a, const std::unique_ptr<AtlasPage>& b) {
        const RectPacker& p = a->m_packer;
        const RectPacker& q = b->m_packer;
        return p.usedHeight() != q.usedHeight() ? p.usedHeight() < q.usedHeight() : p.usedWidth() < q.usedWidth();
    };
    std::stable_sort(m_pages.begin(), m_pages.end(), smaller);
    for (size_t i = 1; i < m_pages.size();) {
        const RectPacker& prev = m_pages[i - 1]->m_packer;
        const RectPacker& cur = m_pages[i]->m_packer;
        // The limit is 131072 texels: a page using 512 x 256 is still considered, and the first
        // page above it ends the walk.
        if (int64_t(cur.usedWidth()) * cur.usedHeight() > kMergeArea)
            break;
        // Both sums must stay below 512: 200 x 200 and 300 x 300 are merged, 200 x 200 and 312 x
        // 312 are not.
        if (prev.usedWidth() + cur.usedWidth() < kPageSize && prev.usedHeight() + cur.usedHeight() < kPageSize) {
            merge(*m_pages[i - 1], *m_pages[i]);
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
            // The merged page has a new size, so the order is restored and the walk starts over.
            // Each merge removes a page, so this ends.
            std::stable_sort(m_pages.begin(), m_pages.end(), smaller);
            i = 1;
            continue;
        }
        ++i;
    }
}

void GpuQuadAtlas::dropReference(const Image& image)
{
    if (!image.owner) {
        image.source->referenceCount.fetch_sub(1);
        return;
    }
    // releaseImage is called with the owner's image lock held; the plain counter above is atomic
    // and takes no lock.
    std::lock_guard<base::SpinLock> hold(image.owner->imageLock());
    image.owner->releaseImage(image.source);
}

void GpuQuadAtlas::releaseImage(Image& image)
{
    // The reference goes back first, because erasing the entry destroys the image this parameter
    // refers to.
    dropReference(image);
    m_images.erase(image.source);
}

void GpuQuadAtlas::merge(AtlasPage& into, AtlasPage& from)
{
    // Both pages' images are laid out afresh in one image order, so the old rectangles and the
    // texture that used them are given up.
    std::vector<Image*> images = into.m_images;
    for (Image* image : from.m_images)
        insertInImageOrder(images, image, [](const Image* i) { return i->source; });
    into.m_texture.release(&m_renderer, false);
    into.m_hasTexture = false;
    into.m_packer.reset(kPageSize, kPageSize);
    into.m_images.clear();
    for (Image* image : images) {
        std::optional<PackedRect> r;
        if (!into.m_drawnThisFrame)
            r = into.m_packer.allocate(image->source->width, image->source->height);
        if (!r) {
            // An image that finds no room is forgotten entirely; the next quad that uses it takes
            // a new reference and queues it again.
            releaseImage(*image);
            continue;
        }
        image->rect = r;
        image->page = &into;
        image->needsUpload = true;
        into.m_images.push_back(image);
    }
}

void installQuadAtlas(GpuDisplayRenderer& renderer)
{
    renderer.setAtlasFactory([](GpuDisplayRenderer& r) -> std::unique_ptr<GpuGlyphAtlas> { return std::make_unique<GpuQuadAtlas>(r); });
}

} // namespace render::gpu
