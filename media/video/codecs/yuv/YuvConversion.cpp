/*
 * Converts decoded Y, U and V planes into RGB, either as a whole picture, as one field of it, or
 * as single rows and pixels on request. Whole pictures and fields end in yuvConvertRows, which
 * handles two rows at a time because they share a chroma row, and applies an alpha plane if there
 * is one. The row and pixel calls go through pixelAt instead and ignore alpha. They answer with
 * black when the request falls outside the picture or the decoder has no luma plane or converter.
 */
#include "media/video/codecs/yuv/YuvConversion.h"

#include "media/video/codecs/DecoderHead.h"
#include "media/video/codecs/PixelImage.h"
#include "media/video/codecs/yuv/YuvToRgbConverter.h"

#include <cstddef>
#include <algorithm>
#include <cstring>

namespace media::video {

namespace {

// Where chroma sample k of a chroma row sits.
struct ChromaRow {
    const uint8_t* u;
    const uint8_t* v;
    int step;   // 1 for planar chroma, 2 for interleaved V, U pairs
};

// Interleaved chroma is recognised from the pointers alone: V comes first and U sits one byte
// after it.
bool interleaved(uint8_t* const planes[4]) { return planes[kPlaneU] == planes[kPlaneV] + 1; }

ChromaRow chromaRow(uint8_t* const planes[4], int32_t uvStride, int32_t row)
{
    const ptrdiff_t offset = ptrdiff_t(row) * uvStride;
    return { planes[kPlaneU] + offset, planes[kPlaneV] + offset, interleaved(planes) ? 2 : 1 };
}

// Limits each colour channel to the alpha value instead of scaling it, so no channel exceeds
// alpha. Pixel 0xFFC08040 with alpha 0x60 becomes 0x60606040.
uint32_t withAlpha(uint32_t pixel, uint8_t a)
{
    if (!a)
        return 0;
    const uint32_t r = std::min<uint32_t>((pixel >> 16) & 0xFF, a);
    const uint32_t g = std::min<uint32_t>((pixel >> 8) & 0xFF, a);
    const uint32_t b = std::min<uint32_t>(pixel & 0xFF, a);
    return uint32_t(a) << 24 | r << 16 | g << 8 | b;
}

// One row, or two rows sharing a chroma row (luma1 and out1 non-null):
// each chroma term serves two pixels of each row.
void convertRows(const YuvToRgbConverter& c, const uint8_t* luma0, const uint8_t* luma1, const ChromaRow& chroma, int32_t width, uint32_t* out0,
                 uint32_t* out1)
{
    int32_t x = 0;
    for (; x + 1 < width; x += 2) {
        const int k = (x >> 1) * chroma.step;
        const uint32_t t = yuvChromaTerm(c, chroma.u[k], chroma.v[k]);
        out0[x] = yuvPixel(c, t, luma0[x]);
        out0[x + 1] = yuvPixel(c, t, luma0[x + 1]);
        if (luma1) {
            out1[x] = yuvPixel(c, t, luma1[x]);
            out1[x + 1] = yuvPixel(c, t, luma1[x + 1]);
        }
    }
    // An odd width leaves one column with a chroma sample to itself: for width 5, x is 4 and the
    // sample index 2, or 4 in interleaved chroma.
    if (x < width) {
        const int k = (x >> 1) * chroma.step;
        const uint32_t t = yuvChromaTerm(c, chroma.u[k], chroma.v[k]);
        out0[x] = yuvPixel(c, t, luma0[x]);
        if (luma1)
            out1[x] = yuvPixel(c, t, luma1[x]);
    }
}

void applyAlpha(const uint8_t* alpha, int32_t width, uint32_t* out)
{
    for (int32_t i = 0; i < width; ++i)
        out[i] = withAlpha(out[i], alpha[i]);
}

uint32_t* targetRow(const PixelImage& target, int32_t row)
{
    const int32_t line = target.bottomUp ? target.height - 1 - row : row;
    // The stride counts bytes, so the offset is applied before the cast to 32-bit pixels.
    return reinterpret_cast<uint32_t*>(target.pixels + ptrdiff_t(line) * target.stride);
}

// Chroma is shared by two columns and two rows, hence the halved coordinates. Nothing is checked
// here; callers first ask rowServed or pixelServed.
uint32_t pixelAt(const VideoDecoderHead& d, int32_t x, int32_t y)
{
    const ChromaRow chroma = chromaRow(d.planes, d.uvStride, y >> 1);
    const int k = (x >> 1) * chroma.step;
    const YuvToRgbConverter& c = *d.colorConverter;
    return yuvPixel(c, yuvChromaTerm(c, chroma.u[k], chroma.v[k]), d.planes[kPlaneY][ptrdiff_t(y) * d.yStride + x]);
}

// Here x and y are 16.16 fixed point, and only their whole parts select pixels: x = 0x28000 starts
// at column 2, so a count of 3 needs a width of at least 5. The sum is made in 64 bits so that a
// large count cannot wrap past the test.
bool rowServed(const VideoDecoderHead& d, int32_t x, int32_t y, int32_t count)
{
    if (!d.planes || !d.planes[kPlaneY] || !d.colorConverter || x < 0 || y < 0 || count < 0)
        return false;
    return (y >> 16) < d.height && int64_t(x >> 16) + count <= d.width;
}

// Unlike rowServed, this takes plain pixel coordinates.
bool pixelServed(const VideoDecoderHead& d, int32_t x, int32_t y)
{
    return d.planes && d.planes[kPlaneY] && d.colorConverter && x >= 0 && y >= 0 && x < d.width && y < d.height;
}

// Both layouts keep the top five bits of each channel, green included. Any format other than
// kPixelFormat16x565 is packed as 5-5-5, where white is 0x7FFF.
uint16_t to16(uint32_t pixel, int32_t format)
{
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if (format == kPixelFormat16x565)
        return uint16_t((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3));
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

}

int32_t yuvConvertRows(const VideoDecoderHead& decoder, int32_t width, int32_t height, uint8_t* const planes[4], int32_t yStride,
                       int32_t uvStride, int32_t alphaStride, const PixelImage& target)
{
    // Returns 0 here as well as after a conversion, so the result does not tell whether pixels
    // were written. The target may be larger than the picture; the surplus is left alone.
    if (width <= 0 || height <= 0 || target.width < width || target.height < height || !target.pixels || !decoder.colorConverter)
        return 0;
    // An alpha pointer beside interleaved chroma is ignored.
    const bool withAlphaPlane = !interleaved(planes) && planes[kPlaneAlpha];
    for (int32_t row = 0; row < height; row += 2) {
        // With an odd height the last row is converted alone; its second pointers are null, which
        // convertRows takes as a single row.
        const bool pair = row + 1 < height;
        const uint8_t* luma0 = planes[kPlaneY] + ptrdiff_t(row) * yStride;
        uint32_t* out0 = targetRow(target, row);
        uint32_t* out1 = pair ? targetRow(target, row + 1) : nullptr;
        convertRows(*decoder.colorConverter, luma0, pair ? luma0 + yStride : nullptr, chromaRow(planes, uvStride, row >> 1), width, out0, out1);
        if (withAlphaPlane) {
            applyAlpha(planes[kPlaneAlpha] + ptrdiff_t(row) * alphaStride, width, out0);
            if (pair)
                applyAlpha(planes[kPlaneAlpha] + ptrdiff_t(row + 1) * alphaStride, width, out1);
        }
    }
    return 0;
}

// Field 1 takes rows 0, 2, 4 and so on, field 2 rows 1, 3, 5; any other value converts the whole
// picture. For a field, target itself is changed and on return describes just that field's rows,
// so pass a copy if the full description is still needed.
int32_t yuvConvertField(const VideoDecoderHead& decoder, PixelImage& target, int32_t field)
{
    if (!decoder.planes || !decoder.planes[kPlaneY])
        return 0;
    if (target.format != kPixelFormat32)
        return kYuvResultBadFormat;
    if (field != 1 && field != 2)
        return yuvConvertRows(decoder, decoder.width, decoder.height, decoder.planes, decoder.yStride, decoder.uvStride, decoder.alphaStride,
                              target);
    const int32_t first = field - 1;
    // The offsets go into a copy, leaving the decoder's own plane pointers at the start of the
    // picture.
    uint8_t* planes[4];
    for (int i = 0; i < 4; ++i)
        planes[i] = decoder.planes[i];
    planes[kPlaneY] += ptrdiff_t(first) * decoder.yStride;
    // Chroma rows alternate between the fields just as luma rows do. U and V move by the same
    // distance, so the interleaving test still holds afterwards.
    planes[kPlaneU] += ptrdiff_t(first) * decoder.uvStride;
    planes[kPlaneV] += ptrdiff_t(first) * decoder.uvStride;
    if (planes[kPlaneAlpha])
        planes[kPlaneAlpha] += ptrdiff_t(first) * decoder.alphaStride;
    // Five rows split into 3 for field 1 and 2 for field 2.
    const int32_t rows = (decoder.height - first + 1) / 2;
    // The target now addresses the field's rows of the whole picture.
    const int32_t firstLine = target.bottomUp ? target.height - 1 - first : first;
    target.pixels += ptrdiff_t(firstLine) * target.stride;
    if (target.bottomUp)
        target.pixels -= ptrdiff_t(rows - 1) * 2 * target.stride;
    target.stride *= 2;
    target.height = rows;
    return yuvConvertRows(decoder, decoder.width, rows, planes, decoder.yStride * 2, decoder.uvStride * 2, decoder.alphaStride * 2, target);
}

int32_t yuvConvertPicture(const VideoDecoderHead& decoder, PixelImage& target) { return yuvConvertField(decoder, target, 0); }

void yuvRowToRgb32(const VideoDecoderHead& decoder, int32_t x, int32_t y, int32_t count, uint32_t* out)
{
    // A row that does not fit completely is filled with opaque black, with no part of it
    // converted. A negative count writes nothing.
    if (!rowServed(decoder, x, y, count)) {
        std::fill(out, out + std::max(count, 0), 0xFF000000u);
        return;
    }
    const int32_t row = y >> 16;
    const int32_t column = x >> 16;
    for (int32_t i = 0; i < count; ++i)
        out[i] = pixelAt(decoder, column + i, row);
}

// Takes whole pixel coordinates, not the fixed point of the row call.
void yuvPixelToRgb32(const VideoDecoderHead& decoder, int32_t x, int32_t y, uint32_t* out)
{
    *out = pixelServed(decoder, x, y) ? pixelAt(decoder, x, y) : 0xFF000000u;
}

void yuvRowToRgb16(const VideoDecoderHead& decoder, int32_t x, int32_t y, int32_t count, uint16_t* out, int32_t format)
{
    // Same rule as the 32-bit row, with 0 as black.
    if (!rowServed(decoder, x, y, count)) {
        std::fill(out, out + std::max(count, 0), uint16_t(0));
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = to16(pixelAt(decoder, (x >> 16) + i, y >> 16), format);
}

void yuvPixelToRgb16(const VideoDecoderHead& decoder, int32_t x, int32_t y, uint16_t* out, int32_t format)
{
    *out = pixelServed(decoder, x, y) ? to16(pixelAt(decoder, x, y), format) : 0;
}

}
