/*
 * Runs a per-pixel function over two clipped, locked rectangles and writes its result to the
 * destination. The public functions differ in the function they hand to forEachPair, which does
 * the format checks, clipping and locking. Threshold works on the words as stored, while the other
 * three turn them into straight pixels, compute, and convert back to the destination's form.
 * Formats and comparisons are chosen once per call, outside the pixel loops, and become part of
 * the loop's type.
 */
#include "render/bitmaps/pixelops/PixelMaps.h"

#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreRectLock.h"
#include "render/raster/primitives/PixelOps.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>

#include <type_traits>

namespace render {

namespace {

bool is32Bit(const LockablePixelStore& store) { return store.format() == kStoreArgbOpaque || store.format() == kStoreArgb; }

// Calls map(source word, destination word) -> new destination word for each
// pair of the clipped rectangles, in row order.
template <typename Map>
void forEachPair(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                 SPOINT destinationPoint, Map map)
{
    // Each early return here comes before the first write, so the destination is unchanged and the
    // caller gets no failure signal; threshold then returns a count of 0.
    if (!is32Bit(source) || !is32Bit(destination) || !source.isValid() || !destination.isValid())
        return;
    SRECT s, d;
    if (!clipBlitRects(source.width(), source.height(), destination.width(), destination.height(), sourceRect,
                       destinationPoint, s, d))
        return;
    StoreRectLock from(source, s);
    if (!from.ok())
        return;
    StoreRectLock to(destination, d);
    if (!to.ok())
        return;
    // The size of the source rectangle drives both sides, so the clipped rectangles must agree in
    // width and height.
    const uint32_t w = uint32_t(s.xmax - s.xmin);
    const uint32_t h = uint32_t(s.ymax - s.ymin);
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* in = from.row(y);
        uint32_t* out = to.row(y);
        // The destination word is read just before it is replaced, which lets a map return it
        // unchanged to keep the pixel.
        for (uint32_t x = 0; x < w; ++x)
            out[x] = map(in[x], out[x]);
    }
}

// A store's word as a straight pixel, and back; the format is known per call
// of the mapping, not per pixel. unpremultiplyPixel's arithmetic with the
// reciprocals from the table rather than a division per pixel.
template <bool Transparent>
uint32_t straight(uint32_t word, const uint32_t* reciprocals)
{
    // An opaque store's word passes through with whatever its alpha byte holds; it is not forced
    // to 255 here.
    if (!Transparent)
        return word;
    const uint32_t alpha = word >> 24;
    if (alpha == 255 || alpha == 0)
        return alpha ? word : 0;
    const uint32_t reciprocal = reciprocals[alpha];
    uint32_t out = word & 0xff000000u;
    // The cap at 255 matters for a word whose colour byte is larger than its alpha: without it the
    // quotient would spill into the neighbouring channel.
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>((((word >> shift) & 0xff) * reciprocal + 127) >> 8, 255) << shift;
    return out;
}

template <bool Transparent>
uint32_t stored(uint32_t pixel)
{
    // The pixel's alpha is the scaling factor, so its own alpha byte is first set to 255;
    // otherwise alpha would be multiplied by itself.
    return Transparent ? scalePixelByAlpha(pixel | 0xff000000u, pixel >> 24) : pixel | 0xff000000u;
}

// Calls body(std::bool_constant<source transparent>, std::bool_constant<destination transparent>).
template <typename Body>
void withFormats(const LockablePixelStore& source, const LockablePixelStore& destination, Body body)
{
    // The flags are passed as types, so a body can use its parameters as template arguments, as in
    // straight<fromTransparent>. Every body is therefore compiled for all four combinations and
    // must be valid in each.
    const bool s = source.format() == kStoreArgb, d = destination.format() == kStoreArgb;
    if (s && d)
        body(std::true_type {}, std::true_type {});
    else if (s)
        body(std::true_type {}, std::false_type {});
    else if (d)
        body(std::false_type {}, std::true_type {});
    else
        body(std::false_type {}, std::false_type {});
}

// Calls body(test) with the comparison of the operation; false for an
// unknown one.
template <typename Body>
void withComparison(int32_t operation, Body body)
{
    // Each lambda has its own type, so the pixel loop is compiled once per comparison and does not
    // switch per pixel.
    switch (operation) {
    case kLess: return body([](uint32_t v, uint32_t t) { return v < t; });
    case kGreater: return body([](uint32_t v, uint32_t t) { return v > t; });
    case kEqual: return body([](uint32_t v, uint32_t t) { return v == t; });
    case kNotEqual: return body([](uint32_t v, uint32_t t) { return v != t; });
    case kLessOrEqual: return body([](uint32_t v, uint32_t t) { return v <= t; });
    case kGreaterOrEqual: return body([](uint32_t v, uint32_t t) { return v >= t; });
    default: return body([](uint32_t, uint32_t) { return false; });
    }
}

int32_t channelShift(uint32_t channel)
{
    // Exactly one channel bit is accepted; a combination such as 3 gives -1, like an unknown
    // value.
    switch (channel) {
    case 1: return 16;
    case 2: return 8;
    case 4: return 0;
    case 8: return 24;
    default: return -1;
    }
}

} // namespace

uint32_t threshold(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                   SPOINT destinationPoint, uint32_t thresholdValue, uint32_t colour, uint32_t mask, int32_t operation,
                   bool copySource)
{
    uint32_t count = 0;
    // Masking the threshold too keeps bits outside the mask out of the comparison: with mask
    // 0xff000000, 0x80123456 becomes 0x80000000, and the word 0x7fffffff counts as less.
    const uint32_t t = thresholdValue & mask;
    withComparison(operation, [&](auto passes) {
        forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t d) {
            if (passes(s & mask, t)) {
                ++count;
                return colour;
            }
            // With an unknown operation each pixel ends here, so copySource still copies the whole
            // rectangle while the count stays 0.
            return copySource ? s : d;
        });
    });
    return count;
}

void paletteMap(LockablePixelStore& source, LockablePixelStore& destination, const SRECT& sourceRect,
                SPOINT destinationPoint, const uint32_t* red, const uint32_t* green, const uint32_t* blue,
                const uint32_t* alpha)
{
    const uint32_t* reciprocals = rasterInitTables().unpremultiply;
    withFormats(source, destination, [&](auto fromTransparent, auto toTransparent) {
        forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t) {
            const uint32_t p = straight<fromTransparent>(s, reciprocals);
            const uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // Table entries are whole words, so one table may feed several channels. The parts are
            // added, not ORed, and a carry moves into the next channel: red 0x00ff0000 plus green
            // 0x00010000 raises alpha by 1.
            const uint32_t sum = (red ? red[r] : r << 16) + (green ? green[g] : g << 8) + (blue ? blue[b] : b)
                                 + (alpha ? alpha[a] : a << 24);
            return stored<toTransparent>(sum);
        });
    });
}

// The destination comes first here and in copyChannel, whereas threshold, paletteMap and
// forEachPair take the source first.
void merge(LockablePixelStore& destination, LockablePixelStore& source, const SRECT& sourceRect,
           SPOINT destinationPoint, uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
           uint32_t alphaMultiplier)
{
    const uint32_t* reciprocals = rasterInitTables().unpremultiply;
    withFormats(source, destination, [&](auto fromTransparent, auto toTransparent) {
        forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t d) {
            const uint32_t sp = straight<fromTransparent>(s, reciprocals), dp = straight<toTransparent>(d, reciprocals);
            auto mix = [&](int32_t shift, uint32_t m) {
                const uint32_t dc = (dp >> shift) & 0xff, sc = (sp >> shift) & 0xff;
                // With D = 100 and S = 200, a multiplier of 0 keeps 100, 128 gives 38400 >> 8 =
                // 150 and 256 gives 200. Larger ones go past S by unsigned wraparound: D = 100, S
                // = 110 and 512 give 120. The 0xff mask keeps the result inside its channel, so
                // values out of range wrap rather than clamp.
                return (((dc * (256u - m) + sc * m) >> 8) & 0xff) << shift;
            };
            const uint32_t rgb = mix(16, redMultiplier) | mix(8, greenMultiplier) | mix(0, blueMultiplier);
            // An opaque destination ignores the alpha multiplier.
            if (!toTransparent)
                return rgb | 0xff000000u;
            const uint32_t a = mix(24, alphaMultiplier) >> 24;
            // The colours were mixed as straight values, so they are premultiplied by the newly
            // mixed alpha, not by the old one.
            return scalePixelByAlpha(rgb | 0xff000000u, a);
        });
    });
}

void copyChannel(LockablePixelStore& destination, LockablePixelStore& source, const SRECT& sourceRect,
                 SPOINT destinationPoint, uint32_t sourceChannel, uint32_t destinationChannel)
{
    const int32_t from = channelShift(sourceChannel);
    const int32_t to = channelShift(destinationChannel);
    const uint32_t* reciprocals = rasterInitTables().unpremultiply;
    withFormats(source, destination, [&](auto fromTransparent, auto toTransparent) {
        forEachPair(source, destination, sourceRect, destinationPoint, [&](uint32_t s, uint32_t d) {
            // An unrecognised source channel supplies 0, which clears the destination channel.
            const uint32_t value = from < 0 ? 0 : (straight<fromTransparent>(s, reciprocals) >> from) & 0xff;
            uint32_t p = straight<toTransparent>(d, reciprocals);
            if (to >= 0)
                p = (p & ~(0xffu << to)) | (value << to);
            // The pixel is rewritten even when the destination channel is unrecognised. In an
            // opaque destination alpha is set back to 255, so copying into channel 8 has no
            // visible result there.
            return stored<toTransparent>(p);
        });
    });
}

} // namespace render
