/*
 * Converts 24-bit and 32-bit pictures to planar Y, U and V with chroma at half size in both
 * directions. Both entry points check the format and share convert, which takes its weights from
 * product tables filled once for the process. Luma is written pixel by pixel, then chroma from
 * averaged blocks of two by two pixels. Where the aligned planes reach past the source, edge
 * pixels are repeated, so the planes are filled completely without reading outside the picture.
 */
#include "media/video/codecs/yuv/RgbToYuv420.h"

#include "media/video/codecs/PixelImage.h"

#include <cstddef>
#include <algorithm>
#include <mutex>

namespace media::video {

namespace {

// Products of each channel value with its weight, scaled by 256, so a sum of three lookups shifted
// right by 8 gives the component before its offset.
struct ProductTables {
    int32_t yr[256], yg[256], yb[256];
    int32_t ur[256], ug[256], ub[256];
    int32_t vr[256], vg[256], vb[256];
};

ProductTables gTables;
std::once_flag gTablesFilled;

// Rounds halves away from zero. The cast truncates towards zero, hence the different sign of the
// half: -37.945 * 255 = -9675.975 becomes -9676.
int32_t roundedProduct(double p) { return p >= 0 ? int32_t(p + 0.5) : int32_t(p - 0.5); }

void fillTables()
{
    for (int x = 0; x < 256; ++x) {
        gTables.yr[x] = roundedProduct(65.738 * x);
        gTables.yg[x] = roundedProduct(129.057 * x);
        gTables.yb[x] = roundedProduct(25.064 * x);
        gTables.ur[x] = roundedProduct(-37.945 * x);
        gTables.ug[x] = roundedProduct(-74.494 * x);
        gTables.ub[x] = roundedProduct(112.439 * x);
        gTables.vr[x] = roundedProduct(112.439 * x);
        gTables.vg[x] = roundedProduct(-94.154 * x);
        gTables.vb[x] = roundedProduct(-18.285 * x);
    }
}

struct Rgb {
    int r, g, b;
};

// Reads the source's pixels as if it were 'width' by 'height' with its odd
// right column and bottom row copied once, and the aligned area beyond
// repeating the last luma pair and row.
class SourceReader {
public:
    SourceReader(const PixelImage& source, int bytesPerPixel) : m_source(source), m_bytes(bytesPerPixel) {}

    // Coordinates past the right or bottom edge are clamped to the last pixel; negative ones are
    // not handled and must not be passed. The bytes in memory run blue, green, red, so red is read
    // from p[2].
    Rgb at(int x, int y) const
    {
        x = std::min(x, m_source.width - 1);
        const uint8_t* p = rowOf(std::min(y, m_source.height - 1)) + ptrdiff_t(x) * m_bytes;
        return { p[2], p[1], p[0] };
    }

    // The first pixel of picture row y (0 <= y < height).
    const uint8_t* rowOf(int y) const
    {
        // A bottom-up picture stores its last row first: with height 4, picture row 0 is stored
        // row 3.
        const int row = m_source.bottomUp ? m_source.height - 1 - y : y;
        return m_source.pixels + ptrdiff_t(row) * m_source.stride;
    }

private:
    const PixelImage& m_source;
    int m_bytes;
};

// White gives (16763 + 32910 + 6391) >> 8 = 219, plus 16 = 235; black gives 16. The result
// therefore stays within a byte without clamping.
uint8_t lumaOf(const Rgb& c) { return uint8_t(((gTables.yr[c.r] + gTables.yg[c.g] + gTables.yb[c.b]) >> 8) + 16); }

bool convert(const PixelImage& source, int bytesPerPixel, int32_t alignedWidth, int32_t alignedHeight, uint8_t* const planes[3])
{
    // A size of at least one pixel keeps the last pair and row indices below from going negative.
    // The planes themselves are the caller's duty: they must hold the aligned size.
    if (source.width <= 0 || source.height <= 0 || !source.pixels || alignedWidth < source.width || alignedHeight < source.height)
        return false;
    fillRgbToYuvTables();
    const SourceReader reader(source, bytesPerPixel);
    // Rounds up to even: 175 becomes 176, and 176 stays.
    const int evenWidth = (source.width + 1) & ~1;
    const int evenHeight = (source.height + 1) & ~1;
    const int chromaWidth = alignedWidth / 2;
    // Columns past the even width repeat the last pair; rows past the even
    // height repeat the last row.
    auto lumaColumn = [&](int x) { return x < evenWidth ? x : evenWidth - 2 + (x & 1); };
    for (int y = 0; y < alignedHeight; ++y) {
        const int sourceRow = std::min(y, evenHeight - 1);
        uint8_t* out = planes[0] + ptrdiff_t(y) * alignedWidth;
        int x = 0;
        // Inside the picture the pixels are read in a row; the columns and
        // rows past it go through the reader's repeats.
        if (sourceRow < source.height) {
            const uint8_t* p = reader.rowOf(sourceRow);
            for (; x < source.width; ++x, p += bytesPerPixel)
                out[x] = lumaOf({ p[2], p[1], p[0] });
        }
        // Starts where the direct loop stopped, or at column 0 when the row lies past the source.
        // For width 5 and aligned width 8, columns 6 and 7 map to 4 and 5, and the reader clamps 5
        // to 4.
        for (; x < alignedWidth; ++x)
            out[x] = lumaOf(reader.at(lumaColumn(x), sourceRow));
    }
    for (int cy = 0; cy < alignedHeight / 2; ++cy) {
        const int pairRow = std::min(cy, evenHeight / 2 - 1) * 2;
        uint8_t* u = planes[1] + ptrdiff_t(cy) * chromaWidth;
        uint8_t* v = planes[2] + ptrdiff_t(cy) * chromaWidth;
        // False for the last pair of an odd height, whose second row does not exist; its pixels
        // then go through the clamping reader.
        const bool wholeRows = pairRow + 1 < source.height;
        const uint8_t* top = wholeRows ? reader.rowOf(pairRow) : nullptr;
        const uint8_t* bottom = wholeRows ? reader.rowOf(pairRow + 1) : nullptr;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            // For width 5 the last pair starts at column 4, so chroma columns 2 and 3 both use it,
            // with column 5 read as column 4.
            const int pairColumn = std::min(cx, evenWidth / 2 - 1) * 2;
            Rgb a, b, c, d;
            if (wholeRows && pairColumn + 1 < source.width) {
                const ptrdiff_t at = ptrdiff_t(pairColumn) * bytesPerPixel;
                a = { top[at + 2], top[at + 1], top[at] };
                b = { top[at + bytesPerPixel + 2], top[at + bytesPerPixel + 1], top[at + bytesPerPixel] };
                c = { bottom[at + 2], bottom[at + 1], bottom[at] };
                d = { bottom[at + bytesPerPixel + 2], bottom[at + bytesPerPixel + 1], bottom[at + bytesPerPixel] };
            } else {
                a = reader.at(pairColumn, pairRow);
                b = reader.at(pairColumn + 1, pairRow);
                c = reader.at(pairColumn, pairRow + 1);
                d = reader.at(pairColumn + 1, pairRow + 1);
            }
            // The average drops the fraction: 10, 10, 11 and 12 add up to 43 and give 10.
            const int r = (a.r + b.r + c.r + d.r) >> 2, g = (a.g + b.g + c.g + d.g) >> 2, bl = (a.b + b.b + c.b + d.b) >> 2;
            // Sums may be negative, and the shift rounds them down. Full blue gives 28672 >> 8 =
            // 112 and so U 240, full yellow -112 and so 16; greys come out at or next to 128.
            u[cx] = uint8_t(((gTables.ur[r] + gTables.ug[g] + gTables.ub[bl]) >> 8) + 128);
            v[cx] = uint8_t(((gTables.vr[r] + gTables.vg[g] + gTables.vb[bl]) >> 8) + 128);
        }
    }
    return true;
}

}

// Threads arriving during the first fill wait for it, so the tables are complete for whoever
// returns from here.
void fillRgbToYuvTables() { std::call_once(gTablesFilled, fillTables); }

bool rgb24ToYuv420(const YuvToRgbConverter*, const PixelImage& source, int32_t alignedWidth, int32_t alignedHeight, uint8_t* const planes[3])
{
    return source.format == kPixelFormat24 && convert(source, 3, alignedWidth, alignedHeight, planes);
}

bool rgb32ToYuv420(const YuvToRgbConverter*, const PixelImage& source, int32_t alignedWidth, int32_t alignedHeight, uint8_t* const planes[3])
{
    return source.format == kPixelFormat32 && convert(source, 4, alignedWidth, alignedHeight, planes);
}

}
