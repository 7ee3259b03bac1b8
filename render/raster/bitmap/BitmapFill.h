#pragma once
// Bitmap colour sources (kind 1): a bitmap seen through a matrix, repeated
// or clipped (edge pixels extend), sampled nearest or bilinear, read from a
// half-size copy when the fill shrinks it by two or more, through the
// colour transform's table. The owner stores the fixed inverse (target
// pixel (x * 65536, y * 65536) to bitmap 16.16) before the build.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class BitmapCache;
class ExternalFrameSource;
class RColor;
struct RasterSettings;
class SBitmapCore;
struct ColorTable;
struct SBitmapCoreHandle;

// What a fetcher reads: the bitmap being read (the fill's or a half-size
// copy) and the per-pixel steps.
struct BitmapFetchState {
    RColor* owner = nullptr;
    SBitmapCore* bitmap = nullptr;
    int32_t a = 0, b = 0;
    ExternalFrameSource* const* provider = nullptr;
    int32_t c = 0, d = 0;
    // Of the bitmap being read, taken at the build.
    const uint8_t* bits = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* palette = nullptr;   // entry i at palette[i]
    int32_t format = 0;
    bool bestQuality = false;             // sampling bit 2: the area sampler
    bool repeat = false;
};

// Fetch n pixels from (u, v), stepping by (a, b); (u, v) is advanced by n
// steps. Positions must lie inside the bitmap (the walk keeps them there).
using WideFetcher = void (*)(const BitmapFetchState& state, int32_t& u, int32_t& v, int32_t n, RPixel* out);
using DirectFetcher = void (*)(const BitmapFetchState& state, int32_t& u, int32_t& v, int32_t n, uint8_t* out);

// Kind 1's data block, in this order.
struct BitmapFillData {
    static constexpr uint8_t kStyleBase = 0x40;
    static constexpr uint8_t kClipped = 1;
    static constexpr uint8_t kNotSmoothed = 2;
    static constexpr uint8_t kBilinear = 1;        // sampling bits
    static constexpr uint8_t kCentreOffsets = 2;
    static constexpr uint8_t kBestQuality = 4;

    uint8_t style = kStyleBase;
    uint8_t sampling = 0;
    uint8_t halvings = 0;
    SBitmapCore* bitmap = nullptr;
    MATRIX fillMatrix;
    MATRIX inverse;   // fixed form, stored by the owner
    MATRIX walkInverse;   // the inverse as the build leaves it (halved for each half-size step)
    SBitmapCoreHandle* handle = nullptr;
    ColorTransform transform;
    ColorTable* colorTable = nullptr;
    WideFetcher wide = nullptr;
    DirectFetcher direct = nullptr;
    BitmapFetchState fetch;
    int32_t biasX = 0;
    int32_t biasY = 0;
    SBitmapCore* locked = nullptr;   // the bitmap the build locked

    bool clipped() const { return style & kClipped; }
};

// The quality flags of the paint (RasterSettings::qualityFlags).
inline constexpr uint32_t kQualitySmoothing = 1;
inline constexpr uint32_t kQualityBest = 4;

// Makes 'source' a bitmap fill (kind 1), or transparent (kind 0) without a
// bitmap or with an empty one.
void setupBitmap(RColor& source, const ColorTransform* transform, SBitmapCore* bitmap, const MATRIX& fillMatrix,
    bool clipped, bool smoothed);
BitmapFillData& bitmapDataOf(RColor& source);

// The build of kind 1 (part of RColor::buildCache) for a target of 'targetFormat'
// (RasterFormat); half-size copies are made in 'cache' when there is one.
// False when the bitmap cannot be used (the caller makes the source a solid
// and builds again).
bool buildBitmap(RColor& source, int32_t targetFormat, const RasterSettings& settings, BitmapCache* cache);
void releaseBitmap(RColor& source);

// Shared by the builds of kinds 1 and 6. Whether a bitmap can be painted:
// it has pixels or a cache entry to make them from, or (format 6) its
// provider.
bool bitmapUsable(const SBitmapCore* bitmap);
// Locks 'read' and takes its handle into 'locked' and 'handle', and fills
// 'fetch' from it with zero steps; false, unlocked again, when a locked
// bitmap of formats 0..5 has no pixels.
bool lockForFetch(RColor& source, SBitmapCore* read, bool repeat, BitmapFetchState& fetch, SBitmapCore*& locked,
    SBitmapCoreHandle*& handle);
// Unlocks, drops the handle and the colour table, clears the fetch state.
void unlockFetch(SBitmapCore*& locked, SBitmapCoreHandle*& handle, ColorTable*& table, BitmapFetchState& fetch);

// The best-quality sampler of shrunk bitmaps of formats 3, 4 and 5.
void areaSample(const BitmapFetchState& state, int32_t& u, int32_t& v, int32_t n, RPixel* out);

// Fetchers by source format 0..6 (tests reach them here).
WideFetcher wideNearestFetcher(int32_t format);
WideFetcher wideBilinearFetcher(int32_t format);
// By target format (0 16-bit, 1 and 2 32-bit) and source format; null
// where there is none.
DirectFetcher directFetcher(int32_t targetFormat, int32_t format);
DirectFetcher directBilinearFetcher(int32_t format);

} // namespace render
