#pragma once
// The glyph raster context: one per process, kept by the process globals.
// It holds the distance-field rasterizer, the cache of distance fields
// (prepared outlines, keyed by font hash, character and outline size) and
// the cache of glyph images (keyed by everything that changes the pixels:
// grid fit, font, character, sub-pixel phase, size, scales, cutoffs,
// versions and rotation), and the player time both caches are stamped
// with. The image cache also keeps the paths compact faces' bitmaps are
// converted from (keyed by the face's serial, glyph, placement and, for a
// path that cannot move, its sub-pixel phase), so another phase or colour
// class of a glyph, or its image made again after eviction, converts the
// kept path instead of running the glyph's program; they count against the
// images' budget, and a face closing drops its paths. Text fields measure and record glyphs through SSaffronRenderer;
// the rasteriser's glyph runs ask for the images (renderImage) while they
// paint and hand them back (releaseImage).
//
// Locks. The globals' recursive critical section guards every cache and
// the rasterizer. The glyph runs call renderImage and releaseImage holding
// the globals' spin lock, so those two take the critical section inside
// the spin lock: the order is always spin lock, then critical section, and
// nothing here ever takes the spin lock (the player thread never waits for
// it while holding the section). Images are made from their record alone,
// so a band worker's image is the one any other thread would make.

#include "render/raster/primitives/SRect.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "text/compact/CompactGlyphImages.h"
#include "text/engine/fonts/distance/DistanceFieldTypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace base { class SpinLock; }
namespace KKgc { class PlatformCriticalSection; }
namespace fontengine { struct FontEngineContext; struct GlyphBitmap; struct GlyphPath; struct ScalerMatrix; }
namespace fontengine::distance {
class DistanceFieldRasterizer;
struct GlyphCache;
struct GlyphImage;
struct PreparedGlyphOutline;
}

namespace render { class RColor; }

namespace coreplayer {
class CTGlobals;
class CorePlayer;
class MovieCharacter;
struct NodeEdges;
}

namespace coreplayer::text {

class CompactFontFace;
class EmbeddedFont;
struct CffOutlineSize;
struct GlyphFont;

// One glyph as the rasterizer places it: device pixels (y downwards),
// the size in pixels, the device scales and rotation, the grid fit after
// its rules and the cutoffs of the coverage mapping.
struct GlyphRasterParams {
    double x = 0, y = 0;
    double size = 0;
    double xScale = 1, yScale = 1;
    double rotation = 0;
    int32_t subpixel = 0;
    int32_t gridFit = 0;
    float outsideCutoff = -0.5f, insideCutoff = 0.5f;

    // Rotated glyphs are never grid fitted; from movie version 10 pixel
    // fitting of a Han or Hiragana character becomes outline hinting (3).
    static GlyphRasterParams set(double x, double y, double size, double xScale, double yScale, double rotation,
        int32_t subpixel, int32_t gridFit, float insideCutoff, float outsideCutoff, uint16_t code, int32_t movieVersion);
    fontengine::distance::PlacementRequest request() const;
};

// lrint(rotation / 3.141 x 180): the degrees the position rules look at.
int32_t rotationDegrees(double rotation);
// The device position of a glyph after grid fitting (see the source for
// the table): exact when the rotation is not a multiple of 90 degrees.
void fitGlyphPosition(double& x, double& y, double rotation, int32_t gridFit, bool defineFont4);

struct SaffronBudgets {
    size_t distanceFields = 0x300000;
    size_t images = 10480000;
};

class Saffron final : public render::GlyphRasterContext, public CompactGlyphImages {
public:
    static constexpr uint32_t kMaxEntries = 0xd00000;
    static constexpr uint32_t kLog2Buckets = 13;
    static constexpr uint32_t kDistanceKeyWords = 3;
    static constexpr uint32_t kImageKeyWords = 11;
    static constexpr int32_t kDefaultGridFit = 999;
    static constexpr uint32_t kPurgeAgeMs = 30000;
    static constexpr uint16_t kPlacementWords = 12;

    Saffron(KKgc::PlatformCriticalSection& section, base::SpinLock& imageLock, int32_t movieVersion,
        int32_t contentVersion, SaffronBudgets budgets = {});
    ~Saffron() override;
    Saffron(const Saffron&) = delete;
    Saffron& operator=(const Saffron&) = delete;

    // The process's context, made with the root movie's version on first
    // use; null when the player has no root movie yet.
    static Saffron* of(CorePlayer& player);
    static Saffron* ifMade(CorePlayer& player);

    // ---- The rasteriser's side (spin lock held by the caller) ----
    void renderImage(render::GlyphImageRun& run, render::GlyphRecord& record) override { getGlyphImage(run, record); }
    void releaseImage(render::GlyphImage* image) override;
    void retainImage(render::GlyphImage* image) override;
    base::SpinLock& imageLock() override { return m_imageLock; }
    // Sets the time and drops what went unused for 30 seconds.
    void frameTime(uint32_t playerMs) override;
    void setMainDisplayOnGpu(bool onGpu) override { m_mainDisplayOnGpu.store(onGpu, std::memory_order_relaxed); }
    bool mainDisplayOnGpu() const { return m_mainDisplayOnGpu.load(std::memory_order_relaxed); }

    // The record's image from the image cache, or rendered (and cached
    // unless rotated while the main display renders in software); the
    // record gets its bounds and one reference.
    void getGlyphImage(render::GlyphImageRun& run, render::GlyphRecord& record);
    // Drops from both caches every entry last used at or before 'time'
    // (images still held by a run stay).
    void purge(uint32_t time);
    void setNow(uint32_t ms) { m_now = ms; }
    uint32_t now() const { return m_now; }

    // ---- Text-engine lines (CompactGlyphImages; spin lock, then critical section) ----
    render::RColor* prepareNodeGlyphRun(NodeEdges& node, const void* owner, const render::SRECT& deviceBounds,
        int32_t antialias) override;
    // Images are cached by glyph, quarter-pixel phase and placement unless
    // turned by an angle other than a quarter turn.
    int32_t drawBitmapGlyphs(render::RColor& source, const BitmapGlyphRequest& request) override;

    // ---- The renderer's side (takes the critical section) ----
    struct Measured {
        fontengine::distance::ImagePlacement placement;
        fontengine::distance::ScalesAndShifts scales;
    };
    // Places the glyph from its distance field (made and cached on a miss;
    // a DefineFont4 glyph's at its outline size): false when the font has
    // no outline for the code; 'corrupt' when its data is (the caller
    // aborts the content).
    bool measureGlyph(const GlyphFont& font, uint32_t hash, uint16_t code, const GlyphRasterParams& params,
        const CffOutlineSize& outlineSize, Measured& out, bool& corrupt);

    KKgc::PlatformCriticalSection& section() { return m_section; }
    int32_t movieVersion() const { return m_movieVersion; }
    int32_t contentVersion() const { return m_contentVersion; }
    int32_t subpixelMode() const { return 0; }

    struct CacheCounts {
        uint64_t hits = 0, misses = 0;
        uint32_t entries = 0;   // images and kept paths
        size_t bytes = 0;
        uint64_t pathHits = 0, pathMisses = 0;
    };
    CacheCounts distanceFieldCounts() const;
    CacheCounts imageCounts() const;
    // Images made (rendered, not found) since the context was made.
    uint64_t imagesRendered() const { return m_imagesRendered; }
    // Compact-face images converted from a kept path.
    uint64_t imagesFromPaths() const { return m_imagesFromPaths; }
    // Off: compact-face images are made from the font every time (for
    // comparisons; on by default).
    void setKeepPaths(bool keep) { m_keepPaths = keep; }

    // The image's reference count (the cache's reference included).
    static int32_t referencesOf(const render::GlyphImage* image);

    // For CTGlobals::glyphRasterContext.
    static std::unique_ptr<render::GlyphRasterContext> make(CTGlobals& globals, int32_t movieVersion);

private:
    fontengine::distance::PreparedGlyphOutline* distanceField(const GlyphFont& font, uint32_t hash, uint16_t code,
        const CffOutlineSize& outlineSize, bool mayCache, bool& owned, bool& corrupt);
    void buildImageKey(const render::GlyphRecord& record, const GlyphRasterParams& params, uint32_t key[kImageKeyWords]) const;
    bool ensureCaches();
    fontengine::distance::GlyphImage* newImage(uint16_t width, uint16_t height);
    bool bitmapGlyph(const BitmapGlyphRequest& request, uint32_t glyph, int32_t x16, int32_t y16, const uint8_t* curve,
        uint8_t contrastClass, render::GlyphRecord& out);
    // The glyph's coverage from the face, through a kept path when one
    // serves (made and kept on a miss when 'keep': not for images made for
    // their place alone).
    bool compactBitmap(CompactFontFace& face, uint32_t glyph, const fontengine::ScalerMatrix& m, bool keep,
        fontengine::GlyphBitmap& out);
    void dropFace(uint32_t serial) override;

    KKgc::PlatformCriticalSection& m_section;
    base::SpinLock& m_imageLock;
    int32_t m_movieVersion;
    int32_t m_contentVersion;
    SaffronBudgets m_budgets;
    fontengine::FontEngineContext* m_memory;
    fontengine::distance::DistanceFieldRasterizer* m_rasterizer = nullptr;
    fontengine::distance::GlyphCache* m_distanceFields = nullptr;
    fontengine::distance::GlyphCache* m_images = nullptr;
    uint32_t m_now = 0;
    uint64_t m_imagesRendered = 0;
    uint64_t m_imagesFromPaths = 0;
    bool m_keepPaths = true;
    // Written by the player thread between frames, read by band workers.
    std::atomic<bool> m_mainDisplayOnGpu { false };
};

} // namespace coreplayer::text
