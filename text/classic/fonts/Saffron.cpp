/*
 * Renders and caches the glyph images that runs draw, for fonts with distance fields and for
 * compact faces drawn as bitmaps. measureGlyph and getGlyphImage share a cache of prepared
 * outlines; finished images go into a second cache, which also keeps the glyph paths of compact
 * faces. getGlyphImage fills a record measured earlier, while drawBitmapGlyphs places, renders and
 * records its glyphs in one pass. One critical section guards the rasterizer, both caches and the
 * reference counts. An image holds one reference for the cache that took it and one for each
 * record that shows it.
 */
#include "text/classic/fonts/Saffron.h"

#include "base/Saturating.h"
#include "base/SpinLock.h"
#include "gc/util/locks/PlatformCriticalSection.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/VersionRules.h"
#include "player/display/runner/MovieCharacter.h"
#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/glyphs/GlyphTables.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/compact/CompactFontFace.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/classic/fonts/GlyphFont.h"
#include "text/classic/fonts/GlyphImageSource.h"
#include "text/classic/fonts/GlyphOutlineBuilder.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/GlyphCache.h"
#include "text/engine/fonts/distance/GlyphImage.h"
#include "text/engine/fonts/scaler/GlyphPath.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace coreplayer::text {

namespace fd = fontengine::distance;
using KKgc::PlatformCriticalSectionLock;

namespace {

// Halves to even, as every rounding of the glyph positions.
inline double roundEven(double v) { return std::nearbyint(v); }

// The raster's view of an image lives in the rasterizer's allocation,
// after the placement words; the pixels follow it, bottom row first.
struct ImageBlock {
    // Must stay the first member: rawOf casts a pointer to the view straight back to its block.
    render::GlyphImage view;
    fd::GlyphImage* raw;
};
// The block's size in 32-bit words, rounded up, as the rasterizer counts an image's extra space in
// words.
constexpr uint16_t kViewWords = uint16_t((sizeof(ImageBlock) + 3) / 4);

ImageBlock* blockOf(fd::GlyphImage* raw) { return reinterpret_cast<ImageBlock*>(raw->extra + Saffron::kPlacementWords); }
fd::GlyphImage* rawOf(const render::GlyphImage* view) { return reinterpret_cast<const ImageBlock*>(view)->raw; }

// A distance image's rows are top first; the runs read them bottom-up.
void flipRows(uint8_t* pixels, int32_t width, int32_t height)
{
    // Rows are swapped from both ends towards the middle; a middle row of an odd height stays
    // where it is.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        for (int32_t x = 0; x < width; ++x)
            std::swap(pixels[size_t(top) * width + x], pixels[size_t(bottom) * width + x]);
}

template<typename T, typename V>
void setIfChanged(T& field, V value)
{
    if (field != T(value))
        field = T(value);
}

// 1.5 gives 98304. Values beyond the 32-bit range saturate instead of overflowing, and negative
// ones keep their two's complement bits, so the low half still serves as a fraction.
uint32_t fixed16(double v) { return uint32_t(base::saturatingToInt32(roundEven(v * 65536.0))); }

float floatOf(int32_t bits) { return std::bit_cast<float>(bits); }

// The row record of a glyph entry (the run's settings words).
struct RowWords {
    // The order and the float type of these members are the layout rowOf copies over the settings
    // words, so neither can change alone.
    float fontSize, colorType, inside, outside, fifth, adjustedInside, adjustedOutside;
};
RowWords rowOf(const render::GlyphImageRun& run, const render::GlyphRecord& r)
{
    RowWords w {};
    // An index past the run's settings falls back to the first entry, so the run must hold at
    // least one.
    const render::GlyphRenderSettings& s = run.settings[r.settingsIndex < run.settingsCount ? r.settingsIndex : 0];
    std::memcpy(&w, s.words, sizeof(w));
    return w;
}

// The parameters a recorded glyph was measured with.
GlyphRasterParams paramsOf(const render::GlyphImageRun& run, const render::GlyphRecord& r, int32_t movieVersion)
{
    const RowWords row = rowOf(run, r);
    // Undoes the record's packing: positions are 16.16 fixed point, the size is in quarter pixels
    // (50 means 12.5), and scales and rotation are the bits of floats.
    return GlyphRasterParams::set(double(r.render.x) / 65536.0, double(r.render.y) / 65536.0, r.render.size * 0.25,
        floatOf(r.render.scaleX), floatOf(r.render.scaleY), floatOf(r.render.rotation), r.render.options[1],
        r.render.options[0], row.adjustedInside, row.adjustedOutside, r.render.glyphIndex, movieVersion);
}

} // namespace

// The divisor is 3.141, not the full pi, but rounding to whole degrees hides the difference:
// 1.5708 gives 90.02 and so 90.
int32_t rotationDegrees(double rotation) { return int32_t(std::lrint(rotation / 3.141 * 180)); }

void fitGlyphPosition(double& x, double& y, double rotation, int32_t g, bool defineFont4)
{
    // For an upright shape glyph with g 1, x 10.3 becomes 86 / 8 = 10.75 and y 5.5 becomes 6. The
    // same x in a DefineFont4 font becomes 10.25, without the half pixel. Other angles keep their
    // position untouched.
    const int32_t deg = rotationDegrees(rotation);
    if (deg % 90 != 0)
        return;
    if (defineFont4 && deg % 180 == 0) {
        x = g == 1 ? roundEven(8 * x) / 8 : roundEven(2 * x) / 2;
        y = g != 0 ? roundEven(y) : roundEven(2 * y) / 2;
    } else if (defineFont4) {
        x = g != 0 ? roundEven(x) : roundEven(2 * x) / 2;
        y = roundEven(2 * y) / 2;
    } else {
        // The half-pixel shift of pixel fitting is part of the position.
        x = g == 1 ? roundEven(8 * x + 4) / 8 : roundEven(2 * x) / 2;
        y = g != 0 ? roundEven(y) : roundEven(2 * y) / 2;
    }
}

// Gathers the values a glyph is placed with and settles the grid fit. Measuring and rendering must
// come to the same fit, or the image would not match the bounds recorded for it.
GlyphRasterParams GlyphRasterParams::set(double x, double y, double size, double xScale, double yScale,
    double rotation, int32_t subpixel, int32_t gridFit, float insideCutoff, float outsideCutoff, uint16_t code,
    int32_t movieVersion)
{
    GlyphRasterParams p;
    p.x = x;
    p.y = y;
    p.size = size;
    p.xScale = xScale;
    p.yScale = yScale;
    p.rotation = rotation;
    p.subpixel = subpixel;
    p.insideCutoff = insideCutoff;
    p.outsideCutoff = outsideCutoff;
    // Any rotation turns fitting off, quarter turns included.
    if (rotation != 0) {
        gridFit = 0;
    } else if (versions::fitsIdeographsToSubpixels(movieVersion) && gridFit == 1) {
        // U+4E00 and U+3042 stand for the Han and Hiragana scripts; a character of either script
        // gets fit 3 in place of 1.
        const int script = fontengine::UnicodeProps::script(code);
        if (script == fontengine::UnicodeProps::script(0x4E00) || script == fontengine::UnicodeProps::script(0x3042))
            gridFit = 3;
    }
    p.gridFit = gridFit;
    return p;
}

fd::PlacementRequest GlyphRasterParams::request() const
{
    fd::PlacementRequest q;
    q.originX = x;
    q.originY = y;
    q.fontSize = size;
    // At 72 dots per inch a point is one pixel, so the font size passes through unscaled.
    q.dpi = 72;
    q.xScale = xScale;
    q.yScale = -yScale;   // images y downwards
    q.angle = -rotation;   // the rasterizer turns y-up outlines
    // A rotated glyph turns about its own origin.
    q.pivotX = x;
    q.pivotY = y;
    q.subPixelMode = subpixel;
    q.alignmentMode = gridFit;
    // The rasterizer names the cutoffs by value: the outside one is the low end and the inside one
    // the high end.
    q.lowCutoff = outsideCutoff;
    q.highCutoff = insideCutoff;
    return q;
}

Saffron::Saffron(KKgc::PlatformCriticalSection& section, base::SpinLock& imageLock, int32_t movieVersion,
    int32_t contentVersion, SaffronBudgets budgets)
    : m_section(section)
    , m_imageLock(imageLock)
    , m_movieVersion(movieVersion)
    , m_contentVersion(contentVersion)
    , m_budgets(budgets)
    , m_memory(fontengine::systemHeapContext())
{
    // The rasterizer is made at once, but the caches wait for ensureCaches. If it cannot be made,
    // ensureCaches refuses and no glyph is measured or rendered.
    PlatformCriticalSectionLock hold(m_section);
    m_rasterizer = fd::DistanceFieldRasterizer::create(m_memory, this);
}

Saffron::~Saffron()
{
    // The face list is left before the section is taken and while the caches still exist.
    leaveFaceList();
    PlatformCriticalSectionLock hold(m_section);
    fd::GlyphCache::destroy(m_memory, m_images);
    fd::GlyphCache::destroy(m_memory, m_distanceFields);
    fd::DistanceFieldRasterizer::destroy(m_rasterizer);
}

std::unique_ptr<render::GlyphRasterContext> Saffron::make(CTGlobals& globals, int32_t movieVersion)
{
    // One version is passed twice, so contexts made here have equal movie and content versions,
    // though the image keys keep both.
    return std::make_unique<Saffron>(globals.globalsLock(), globals.pixelStoreLock(), movieVersion, movieVersion);
}

Saffron* Saffron::of(CorePlayer& player)
{
    // The context is made on first use through make, with the root movie's version; the cast
    // relies on it having come from there. ifMade asks for the context without making one.
    return static_cast<Saffron*>(globalsOf(player).glyphRasterContext(&Saffron::make, rootMovieVersionOf(player)));
}

Saffron* Saffron::ifMade(CorePlayer& player) { return static_cast<Saffron*>(globalsOf(player).glyphRasterContextIfMade()); }

// Creates whatever cache is missing, so a failed creation is tried again at the next glyph.
// Callers hold the section.
bool Saffron::ensureCaches()
{
    if (!m_rasterizer)
        return false;
    if (!m_distanceFields)
        m_distanceFields = fd::GlyphCache::create(m_memory, { m_budgets.distanceFields, kMaxEntries, 0, kLog2Buckets, kDistanceKeyWords });
    if (!m_images)
        m_images = fd::GlyphCache::create(m_memory, { m_budgets.images, kMaxEntries, 1, kLog2Buckets, kImageKeyWords });
    return m_distanceFields && m_images;
}

// Returns the prepared outline of a glyph, from the cache or newly built. With 'owned' set the
// caller must free it after use; otherwise it belongs to the cache and must not be freed. Null
// means there is nothing to draw or that preparing failed, and 'corrupt' tells broken font data
// apart from both. The section must be held.
fd::PreparedGlyphOutline* Saffron::distanceField(const GlyphFont& font, uint32_t hash, uint16_t code,
    const CffOutlineSize& outlineSize, bool mayCache, bool& owned, bool& corrupt)
{
    owned = false;
    corrupt = false;
    // Shape outlines have a single size, so their third word is 0. Compact faces are hinted for a
    // size, and the outline of 12 pixels must not be found for 13.
    const uint32_t key[kDistanceKeyWords] = { hash, code, font.defineFont4() ? outlineSize.keyWord() : 0 };
    const fd::GlyphCacheLookup found = fd::GlyphCache::lookup(m_memory, m_distanceFields, key, true, m_now);
    if (found.found)
        return static_cast<fd::PreparedGlyphOutline*>(found.value);
    BuiltOutline built;
    const GlyphOutlineBuilder::Result made = font.defineFont4()
        ? GlyphOutlineBuilder::fromCffFont(*font.compact, code, outlineSize.size, outlineSize.hinted, built)
        : GlyphOutlineBuilder::fromShape(*font.shapes, code, built);
    if (made != GlyphOutlineBuilder::Result::Made) {
        corrupt = made == GlyphOutlineBuilder::Result::Corrupt;
        return nullptr;
    }
    // The zones go in before the outline is prepared, as preparing takes the outline with its
    // alignment; they need the character code that a Made result has set.
    GlyphOutlineBuilder::attachAlignZones(font.definition(), built);
    fd::PreparedGlyphOutline* prepared = m_rasterizer->prepareOutline(&built.outline);
    if (!prepared)
        return nullptr;
    // insert is not reached when caching is off, and a result other than 0 means the cache did not
    // take the outline.
    if (!mayCache || fd::GlyphCache::insert(m_memory, m_distanceFields, found.slot, key, prepared, m_now) != 0)
        owned = true;   // not cached: the caller frees it
    return prepared;
}

// Works out where a glyph's image will lie without rendering it. On false 'out' is empty, and
// 'corrupt' says whether the font's data was at fault.
bool Saffron::measureGlyph(const GlyphFont& font, uint32_t hash, uint16_t code, const GlyphRasterParams& params,
    const CffOutlineSize& outlineSize, Measured& out, bool& corrupt)
{
    PlatformCriticalSectionLock hold(m_section);
    out = {};
    corrupt = false;
    if (!ensureCaches())
        return false;
    bool owned = false;
    fd::PreparedGlyphOutline* prepared = distanceField(font, hash, code, outlineSize, true, owned, corrupt);
    if (!prepared)
        return false;
    fd::RenderParameters render;
    m_rasterizer->placeGlyph(prepared, params.request(), render, out.placement, out.scales, nullptr, false);
    // The outline is freed only after placing, which reads it.
    if (owned)
        m_rasterizer->freePrepared(prepared);
    return true;
}

// Key word 3 holds the two fractions of the position alone: x 10.25 and y 5.5 give 0x40008000, and
// so does x 11.25. Glyphs whole pixels apart thus share one image, and only its placement is
// worked out anew.
void Saffron::buildImageKey(const render::GlyphRecord& r, const GlyphRasterParams& p, uint32_t key[kImageKeyWords]) const
{
    // Bitmaps and paths in the same cache set bits 0x10000 and 0x20000 in this word, so a subpixel
    // mode below 256 keeps these keys apart from theirs.
    key[0] = uint32_t(p.subpixel) << 8 | uint32_t(p.gridFit);
    key[1] = r.render.fontHash;
    key[2] = r.render.glyphIndex;
    // The fractional parts of the device position.
    key[3] = fixed16(p.x) << 16 | (fixed16(p.y) & 0xffff);
    key[4] = fixed16(p.size);
    key[5] = fixed16(p.xScale);
    key[6] = fixed16(p.yScale);
    key[7] = fixed16(p.insideCutoff);
    key[8] = fixed16(p.outsideCutoff);
    // Both versions are part of the key, so images made under different version rules are never
    // shared.
    key[9] = uint32_t(m_contentVersion) << 16 | uint32_t(m_movieVersion & 0xffff);
    key[10] = std::bit_cast<uint32_t>(float(p.rotation));
}

// Gives a recorded glyph its image, from the cache or rendered now, and sets the record's bounds
// from the image's placement. A record that already has an image is left alone, and on failure the
// image stays null, so a later call tries again.
void Saffron::getGlyphImage(render::GlyphImageRun& run, render::GlyphRecord& r)
{
    PlatformCriticalSectionLock hold(m_section);
    if (r.image || !ensureCaches() || !r.render.font)
        return;
    const GlyphRasterParams p = paramsOf(run, r, m_movieVersion);
    const fd::PlacementRequest request = p.request();
    // In software rotated glyphs are rendered for their place alone; a
    // GPU main display caches them too.
    const bool cached = p.rotation == 0 || mainDisplayOnGpu();
    // The key and the slot are filled in only for cached glyphs, so each later use of them is
    // guarded by 'cached'.
    uint32_t key[kImageKeyWords];
    fd::GlyphCacheLookup found;
    fd::ImagePlacement placement;
    fd::GlyphImage* raw = nullptr;
    if (cached) {
        buildImageKey(r, p, key);
        found = fd::GlyphCache::lookup(m_memory, m_images, key, true, m_now);
        if (found.found) {
            raw = static_cast<fd::GlyphImage*>(found.value);
            fd::PlacementRecord record;
            // The placement record was stored with the image when it was rendered. It lets the
            // rasterizer place the image at a new whole-pixel position without the outline.
            std::memcpy(static_cast<void*>(&record), raw->extra, sizeof(record));
            fd::AlignmentShifts shifts;
            m_rasterizer->replaceGlyph(request, record, placement, shifts, false);
            // The size comes from the stored image, as its pixels have to match the record's
            // bounds.
            placement.width = raw->width;
            placement.height = raw->height;
        }
    }
    if (!raw) {
        auto& character = *const_cast<MovieCharacter*>(static_cast<const MovieCharacter*>(r.render.font));
        // The shape font is opened only when the character has no compact face, and it must live
        // until the outline has been built from it.
        EmbeddedFont shapes;
        bool corrupt = false;
        CompactFontFace* compact = CompactFontFace::of(character);
        if (!compact && !EmbeddedFont::open(character, shapes, corrupt))
            return;
        const GlyphFont font = compact ? GlyphFont(character, *compact) : GlyphFont(shapes);
        // The fit in p is already settled, so a rotated glyph arrives here with fit 0 and gets the
        // unhinted 1024 units.
        const CffOutlineSize outlineSize = cffOutlineSize(p.gridFit, p.rotation, r.render.size, p.xScale, p.yScale);
        // A DefineFont4 distance field made here is not kept.
        bool owned = false;
        fd::PreparedGlyphOutline* prepared = distanceField(font, r.render.fontHash, r.render.glyphIndex, outlineSize,
            !compact, owned, corrupt);
        if (!prepared)
            return;
        fd::RenderParameters render;
        fd::ScalesAndShifts scales;
        fd::PlacementRecord record;
        // Fills the render parameters, the placement and the record in one step; the image is then
        // made at exactly the placement's size.
        m_rasterizer->placeGlyph(prepared, request, render, placement, scales, &record, false);
        const uint16_t w = placement.width, h = placement.height;
        raw = newImage(w, h);
        if (raw) {
            m_rasterizer->render(prepared, render, raw);
            // The record goes into the extra words, where the view's origin points, and the rows
            // are flipped before the cache can hand the image to another glyph.
            std::memcpy(raw->extra, &record, sizeof(record));
            flipRows(raw->pixels, w, h);
            // This reference is the cache's own. An image the cache did not take has just the
            // record's, so releasing the record frees it.
            if (cached && fd::GlyphCache::insert(m_memory, m_images, found.slot, key, raw, m_now) == 0)
                ++raw->refcount;
        }
        // The outline is freed even when no image could be made, which is why the test for a
        // missing image comes after it.
        if (owned)
            m_rasterizer->freePrepared(prepared);
        if (!raw)
            return;
    }
    // Other band workers read the bounds and the state of records they pass
    // without the lock: only a value that changes is written (the image's
    // bounds are the ones the glyph was measured and recorded with).
    setIfChanged(r.xmin, placement.x);
    setIfChanged(r.xmax, placement.x + raw->width);
    setIfChanged(r.ymin, placement.y);
    setIfChanged(r.ymax, placement.y + raw->height);
    r.image = &blockOf(raw)->view;
    // The record's reference, given back through releaseImage; it is counted for cached and fresh
    // images alike.
    ++raw->refcount;
    setIfChanged(r.imageState, uint8_t(0));
    setIfChanged(r.gamma, uint8_t(0));
}

fd::GlyphImage* Saffron::newImage(uint16_t w, uint16_t h)
{
    // Sides of 1 to 1023 pixels are accepted; an empty or larger glyph gets no image.
    if (w == 0 || h == 0 || w >= 1024 || h >= 1024)
        return nullptr;
    fd::GlyphImage* raw = fd::GlyphImage::create(m_memory, fd::GlyphImage::kCoverage, w, h, kPlacementWords + kViewWords);
    if (!raw)
        return nullptr;
    // The block is built inside the image's own allocation, behind the placement words, so it goes
    // away with the image and is never deleted by itself.
    ImageBlock* block = new (blockOf(raw)) ImageBlock;
    block->raw = raw;
    block->view.kind = 0;
    block->view.width = w;
    block->view.height = h;
    // The origin points at the first extra words, which are still to be filled: getGlyphImage
    // copies its placement record there, bitmapGlyph the bitmap's left and top.
    block->view.origin = reinterpret_cast<const int32_t*>(raw->extra);
    block->view.pixels = raw->pixels;
    ++m_imagesRendered;
    return raw;
}

render::RColor* Saffron::prepareNodeGlyphRun(NodeEdges& node, const void* owner, const render::SRECT& deviceBounds, int32_t antialias)
{
    // The first call for an owner fixes the rectangle and the antialias mode; later calls get the
    // same source and their own values are not used.
    if (render::RColor* found = findGlyphImageSource(node, owner))
        return found;
    GlyphSourceRequest request;
    request.context = this;
    request.owner = owner;
    request.antialias = antialias;
    request.version9Rules = coreplayer::versions::softwareRectanglesEvenOdd(m_movieVersion);
    request.deviceBounds = roundOutToFour(deviceBounds);
    return addGlyphImageSource(node, request);
}

// Makes the record of one glyph drawn from a compact face, at a 16.16 position. False means no
// bitmap or an unusable size, and then 'out' is not touched. The caller holds the section and has
// made the caches.
bool Saffron::bitmapGlyph(const BitmapGlyphRequest& q, uint32_t glyph, int32_t x16, int32_t y16, const uint8_t* curve,
    uint8_t contrastClass, render::GlyphRecord& out)
{
    // The first two terms are both non-zero only when the text is turned or skewed off the axes;
    // such images are not cached.
    const bool cached = !(q.placement[0] != 0 && q.placement[1] != 0);
    uint32_t key[kImageKeyWords] = { 0x10000u | (q.wholePixel ? 1u : 0u), q.face->hash(), glyph,
        uint32_t(x16 & 0xffff) << 16 | uint32_t(y16 & 0xffff), uint32_t(q.placement[0]), uint32_t(q.placement[1]),
        uint32_t(q.placement[2]), uint32_t(q.placement[3]), contrastClass,
        uint32_t(m_contentVersion) << 16 | uint32_t(m_movieVersion & 0xffff), 0 };
    fd::GlyphCacheLookup found;
    fd::GlyphImage* raw = nullptr;
    if (cached) {
        found = fd::GlyphCache::lookup(m_memory, m_images, key, true, m_now);
        if (found.found)
            raw = static_cast<fd::GlyphImage*>(found.value);
    }
    if (!raw) {
        // The sub-pixel phase is the face's translation; the whole pixels
        // are the record's.
        const fontengine::ScalerMatrix m { q.placement[0], q.placement[1], q.placement[2], q.placement[3], x16 & 0xffff,
            y16 & 0xffff };
        fontengine::GlyphBitmap bitmap;
        // The size is checked here because it is narrowed to 16 bits below, where a large value
        // could wrap into a valid one.
        if (!compactBitmap(*q.face, glyph, m, cached, bitmap) || bitmap.width <= 0 || bitmap.height <= 0
            || bitmap.width >= 1024 || bitmap.height >= 1024)
            return false;
        raw = newImage(uint16_t(bitmap.width), uint16_t(bitmap.height));
        if (!raw)
            return false;
        const int32_t w = bitmap.width, h = bitmap.height;
        for (int32_t row = 0; row < h; ++row) {
            // Source rows lie 'pitch' bytes apart, target rows exactly 'w'. With three rows,
            // source row 0 goes to target row 2.
            const uint8_t* from = bitmap.pixels + size_t(row) * bitmap.pitch;
            uint8_t* to = raw->pixels + size_t(h - 1 - row) * w;   // bottom row first
            // The contrast curve is applied to the stored pixels themselves, which is why the
            // contrast class is part of the key.
            for (int32_t x = 0; x < w; ++x)
                to[x] = curve ? curve[from[x]] : from[x];
        }
        auto* origin = reinterpret_cast<int32_t*>(raw->extra);
        origin[0] = bitmap.left;
        origin[1] = bitmap.top;
        // Keeping the glyph's path may have evicted entries of the image's
        // chain: its slot is looked up again.
        if (cached)
            found = fd::GlyphCache::lookup(m_memory, m_images, key, false, m_now);
        // The repeated lookup may find the image already there, and then this one stays out of the
        // cache and lives by the record's reference alone.
        if (cached && !found.found && fd::GlyphCache::insert(m_memory, m_images, found.slot, key, raw, m_now) == 0)
            ++raw->refcount;
    }
    const auto* origin = reinterpret_cast<const int32_t*>(raw->extra);
    out = render::GlyphRecord {};
    // The whole pixels come from the position and the rest from the bitmap: x16 0xA4000 (10.25)
    // with a left of -1 gives xmin 9, and a width of 8 gives xmax 17.
    out.xmin = (x16 >> 16) + origin[0];
    out.ymin = (y16 >> 16) + origin[1];
    out.xmax = out.xmin + raw->width;
    out.ymax = out.ymin + raw->height;
    out.colour = q.colour;
    out.image = &blockOf(raw)->view;
    out.imageState = 1;
    ++raw->refcount;
    return true;
}

// Renders a compact glyph through a kept path when it can, so that another sub-pixel phase of the
// glyph need not start from the face again. When no path can be used or made, it renders directly
// from the face.
bool Saffron::compactBitmap(CompactFontFace& face, uint32_t glyph, const fontengine::ScalerMatrix& m, bool keep,
    fontengine::GlyphBitmap& out)
{
    if (!keep || !m_keepPaths)
        return face.renderBitmap(glyph, m, out);
    // A path that moves is kept under the phase word kAnyPhase; one that
    // cannot, under its own phase.
    constexpr uint32_t kPathTag = 0x20000u, kAnyPhase = 0xffffffffu;
    // The face is named by its serial, not its hash, so that dropFace can remove exactly its
    // paths.
    uint32_t key[kImageKeyWords] = { kPathTag, face.serial(), glyph, kAnyPhase, uint32_t(m.a), uint32_t(m.b),
        uint32_t(m.c), uint32_t(m.d), 0, uint32_t(m_contentVersion) << 16 | uint32_t(m_movieVersion & 0xffff), 0 };
    const uint32_t phase = uint32_t(m.tx & 0xffff) << 16 | uint32_t(m.ty & 0xffff);
    fd::GlyphCacheLookup found = fd::GlyphCache::lookupPath(m_memory, m_images, key, m_now);
    if (!found.found) {
        // The key for any phase is tried first. After this line the key names this phase alone,
        // and a new path that cannot move is stored under it.
        key[3] = phase;
        found = fd::GlyphCache::lookupPath(m_memory, m_images, key, m_now);
    }
    if (found.found && found.path) {
        const auto& kept = *static_cast<const fontengine::GlyphPath*>(found.value);
        // Finding a path is not enough: the face decides whether it can serve this matrix.
        if (face.pathServes(kept, m)) {
            ++m_imagesFromPaths;
            return face.renderBitmap(kept, m, out);
        }
    }
    // The key is taken, so no second path is made for it.
    if (found.found)   // a path that no longer serves the face's requests
        return face.renderBitmap(glyph, m, out);
    fontengine::GlyphPath* made = face.makeGlyphPath(glyph, m);
    if (!made)
        return face.renderBitmap(glyph, m, out);
    // The bitmap is drawn before the path is offered to the cache, since a path that is not taken
    // is destroyed at once.
    const bool ok = face.renderBitmap(*made, m, out) && out.width > 0 && out.height > 0;
    // Kept from here on by the cache (which never evicts what it just took
    // in), or freed when it does not take it; an empty glyph's path is not
    // kept, as its image is not.
    fd::GlyphCacheLookup slot = found;
    // The lookup above ended on the key with this phase, so a movable path needs the slot of its
    // own key.
    if (made->flags & fontengine::GlyphPath::kMovable) {
        key[3] = kAnyPhase;
        slot = fd::GlyphCache::lookup(m_memory, m_images, key, false, m_now);
    }
    // The tests run in order: insertPath is reached only for a glyph that drew something and whose
    // key is free, and each other outcome frees the path here.
    if (!ok || slot.found || fd::GlyphCache::insertPath(m_memory, m_images, slot.slot, key, made, m_now) != 0)
        fontengine::GlyphPath::destroy(m_memory, made);
    return ok;
}

void Saffron::dropFace(uint32_t serial)
{
    PlatformCriticalSectionLock hold(m_section);
    // Word 1 of a path's key is the face's serial; images hold a hash in that word, and only paths
    // are dropped.
    fd::GlyphCache::dropPaths(m_memory, m_images, 1, serial);
}

// Draws the request's glyphs into a glyph-image source and returns how many were recorded. A
// source of another kind, a missing face or an empty list draws none.
int32_t Saffron::drawBitmapGlyphs(render::RColor& source, const BitmapGlyphRequest& q)
{
    if (source.kind != render::ColorKind::GreyGlyphs || !q.face || !q.glyphs || q.count <= 0)
        return 0;
    auto* run = static_cast<render::GlyphImageRun*>(source.kindData);
    // Class 0 means no contrast curve, and the coverage is then stored unchanged.
    const uint8_t contrastClass = q.throughGpu ? render::textLuminanceClass(q.colour) : 0;
    const uint8_t* curve = contrastClass ? render::textContrastCurves()[contrastClass] : nullptr;
    // The glyph runs' order: spin lock, then the section (the face and the
    // caches are the section's).
    std::lock_guard<base::SpinLock> spin(m_imageLock);
    PlatformCriticalSectionLock hold(m_section);
    if (!ensureCaches())
        return 0;
    int32_t drawn = 0;
    for (int32_t i = 0; i < q.count; ++i) {
        const BitmapGlyph& g = q.glyphs[i];
        // The sums below are made unsigned, so a saturated position wraps rather than overflowing
        // a signed integer. The two rounding terms differ for halves: 10.125 becomes 10.25 in x
        // but 10.0 in y.
        auto fixed = [](double v) { return base::saturatingToInt32(std::nearbyint(v * 65536.0)); };
        // Quarter pixels, y's halves downwards.
        int32_t x16 = int32_t((uint32_t(fixed(q.tx + q.a * g.x + q.c * g.y)) + 0x2000u) & ~0x3fffu);
        int32_t y16 = int32_t((uint32_t(fixed(q.ty + q.b * g.x + q.d * g.y)) + 0x1fffu) & ~0x3fffu);
        // Only the axis across the baseline goes to whole pixels: x for text turned a quarter, y
        // for other text. Halves again split, 10.5 becoming 11 in x and 10 in y.
        if (q.wholePixel) {
            if (q.placement[0] == 0 && q.placement[1] != 0)
                x16 = int32_t((uint32_t(x16) + 0x8000u) & ~0xffffu);
            else
                y16 = int32_t((uint32_t(y16) + 0x7fffu) & ~0xffffu);
        }
        render::GlyphRecord r;
        // A glyph without a bitmap, such as a space, is passed over and not counted; the others
        // still draw.
        if (!bitmapGlyph(q, g.glyph, x16, y16, curve, contrastClass, r))
            continue;
        run->addGlyphWithSettings(r, render::GlyphRenderSettings::defaults());
        ++drawn;
    }
    return drawn;
}

// Gives back one reference and frees the image with the last one. The view lies inside that
// allocation, so the pointer must not be used afterwards.
void Saffron::releaseImage(render::GlyphImage* image)
{
    if (!image)
        return;
    PlatformCriticalSectionLock hold(m_section);
    fd::GlyphImage* raw = rawOf(image);
    if (--raw->refcount <= 0)
        fd::GlyphImage::destroy(m_memory, raw);
}

void Saffron::retainImage(render::GlyphImage* image)
{
    if (!image)
        return;
    PlatformCriticalSectionLock hold(m_section);
    ++rawOf(image)->refcount;
}

int32_t Saffron::referencesOf(const render::GlyphImage* image) { return image ? rawOf(image)->refcount : 0; }

void Saffron::purge(uint32_t time)
{
    PlatformCriticalSectionLock hold(m_section);
    // Either cache may not exist yet, as both are made with the first glyph.
    if (m_distanceFields)
        fd::GlyphCache::evictOlderThan(m_memory, m_distanceFields, time);
    if (m_images)
        fd::GlyphCache::evictOlderThan(m_memory, m_images, time);
}

void Saffron::frameTime(uint32_t playerMs)
{
    // purge takes the section again while it is held here, so the section has to allow nested
    // entry by one thread.
    PlatformCriticalSectionLock hold(m_section);
    // Lookups and insertions stamp entries with this time, so it has to advance for entries to age
    // at all.
    m_now = playerMs;
    // Only what was last used a whole age ago (an entry stamped at 0 stays
    // until the clock reaches the age).
    if (playerMs >= kPurgeAgeMs)
        purge(playerMs - kPurgeAgeMs);
}

Saffron::CacheCounts Saffron::distanceFieldCounts() const
{
    PlatformCriticalSectionLock hold(m_section);
    // Before the cache exists the counts stay at their defaults. Paths live in the image cache, so
    // only imageCounts reports path hits and misses.
    CacheCounts c;
    if (m_distanceFields)
        c = { m_distanceFields->hits, m_distanceFields->misses, m_distanceFields->entryCount, m_distanceFields->bytesUsed };
    return c;
}

Saffron::CacheCounts Saffron::imageCounts() const
{
    PlatformCriticalSectionLock hold(m_section);
    CacheCounts c;
    if (m_images)
        c = { m_images->hits, m_images->misses, m_images->entryCount, m_images->bytesUsed, m_images->pathHits,
            m_images->pathMisses };
    return c;
}

} // namespace coreplayer::text
