/*
 * Turns a JPEG XR file in memory into premultiplied 32-bit pixels and back. Decoding takes size,
 * format and codestream offsets from JxrContainer, has decodePlane unpack colour and then alpha
 * into padded buffers, and merges the two. Encoding writes the container's header first, feeds
 * encodePlane row by row from the packed pixels, and lets the container fill in the lengths
 * afterwards. Both directions work on the container's single stream position, so the order of
 * seeks, coder runs and finish calls matters.
 */
#include "render/bitmaps/codecs/JxrCodec.h"

#include "base/BufferLimits.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/JxrStream.h"

#include <algorithm>
#include <cstring>

#include <windowsmediaphoto.h>

namespace render {

namespace {

constexpr uint32_t kMacroblock = 16;

// Rounds up, so a partly filled macroblock counts: 16 pixels give 1, 17 give 2, and 0 gives 0.
uint32_t macroblocks(uint32_t pixels) { return (pixels + kMacroblock - 1) / kMacroblock; }

// The pixels the coder is handed or hands out: 8-bit grey or BGR.
CWMImageInfo planeInfo(uint32_t width, uint32_t height, bool grey)
{
    CWMImageInfo info {};
    info.cWidth = width;
    info.cHeight = height;
    info.cfColorFormat = grey ? Y_ONLY : CF_RGB;
    info.bdBitDepth = BD_8;
    info.cBitsPerUnit = grey ? 8 : 24;
    info.bRGB = FALSE;
    return info;
}

// Decodes one codestream at 'offset' into 'bytesPerPixel' (3: BGR, 1: grey)
// rows of a buffer padded to whole macroblocks.
bool decodePlane(JxrContainer& container, uint32_t offset, uint32_t width, uint32_t height, bool grey,
                 std::vector<uint8_t>& pixels, size_t& stride)
{
    // The codestream's own size, in macroblocks, must be the container's,
    // before the coder allocates its rows for the size it reads; its depth
    // must be 8 bits, which the coder takes for its output over ours.
    {
        container.seek(offset, 0);
        WMPStream stream = jxrStreamOf(container);
        CWMImageInfo header {};
        CWMIStrCodecParam headerParam {};
        headerParam.pWStream = &stream;
        if (ImageStrDecGetInfo(&header, &headerParam) != ICERR_OK || header.bdBitDepth != BD_8
            || macroblocks(uint32_t(header.cWidth)) != macroblocks(width)
            || macroblocks(uint32_t(header.cHeight)) != macroblocks(height))
            return false;
    }
    // The header read above moved the stream, so the real decoder needs it back at the
    // codestream's first byte.
    container.seek(offset, 0);
    WMPStream stream = jxrStreamOf(container);
    CWMImageInfo info = planeInfo(width, height, grey);
    CWMIStrCodecParam param {};
    param.pWStream = &stream;
    info.cROIWidth = info.cThumbnailWidth = width;
    info.cROIHeight = info.cThumbnailHeight = height;
    info.oOrientation = O_NONE;
    param.sbSubband = SB_ALL;
    CTXSTRCODEC codec = nullptr;
    if (ImageStrDecInit(&info, &param, &codec) != ICERR_OK)
        return false;
    // A mismatch is recorded rather than returned, because the coder exists from here on and
    // ImageStrDecTerm must still run. The channel count has to fit the stride below: one byte per
    // pixel for grey, three for colour.
    bool ok = macroblocks(uint32_t(info.cWidth)) == macroblocks(width)
        && macroblocks(uint32_t(info.cHeight)) == macroblocks(height) && param.cChannel == (grey ? 1u : 3u);
    uint32_t rows = macroblocks(height) * kMacroblock;
    // Padded columns are part of the stride: a colour plane 100 pixels wide takes 7 macroblocks,
    // so 112 pixels or 336 bytes a row.
    stride = size_t(macroblocks(width)) * kMacroblock * (grey ? 1 : 3);
    if (ok)
        pixels.assign(stride * rows, 0);
    ok = ok && decodeMacroblockRows(codec, pixels.data(), rows, stride, height, nullptr);
    ImageStrDecTerm(codec);
    return ok;
}

// Encodes 'height' rows of 'bytesPerPixel' pixels (3: BGR, 1: grey) made
// row by row by 'rowOf', losslessly, at the stream's position.
template <typename RowOf>
bool encodePlane(JxrContainer& container, uint32_t width, uint32_t height, bool grey, RowOf rowOf)
{
    WMPStream stream = jxrStreamOf(container);
    CWMImageInfo info = planeInfo(width, height, grey);
    CWMIStrCodecParam param {};
    // YUV_444 keeps chroma at full resolution and quantiser index 1 is the lossless setting;
    // changing either one makes the output lossy.
    param.cfColorFormat = grey ? Y_ONLY : YUV_444;
    param.bdBitDepth = BD_LONG;
    param.olOverlap = OL_ONE;
    param.bfBitstreamFormat = SPATIAL;
    param.cChannel = grey ? 1 : 3;
    param.sbSubband = SB_ALL;
    param.uiDefaultQPIndex = 1;
    param.pWStream = &stream;
    CTXSTRCODEC codec = nullptr;
    if (ImageStrEncInit(&info, &param, &codec) != ICERR_OK)
        return false;
    size_t stride = size_t(width) * (grey ? 1 : 3);
    std::vector<uint8_t> band(stride * kMacroblock);
    bool ok = true;
    // One macroblock row per call; rows past the image repeat its last one.
    for (uint32_t y = 0; ok && y < height; y += kMacroblock) {
        uint32_t lines = std::min(kMacroblock, height - y);
        // For a height of 40 the last band starts at 32 with 8 real lines; its rows 8 to 15 are
        // copies of image row 39.
        for (uint32_t i = 0; i < kMacroblock; ++i)
            rowOf(std::min(y + i, height - 1), band.data() + i * stride);
        CWMImageBufferInfo buffer {};
        buffer.pv = band.data();
        buffer.cLine = lines;
        buffer.cbStride = stride;
        ok = ImageStrEncEncode(codec, &buffer) == ICERR_OK;
    }
    // Runs after a failed band too, since it releases the coder, and its own failure spoils the
    // result even when the bands went through.
    if (ImageStrEncTerm(codec) != ICERR_OK)
        ok = false;
    return ok;
}


} // namespace

int decodeJxrImage(const uint8_t* data, size_t length, JxrImage& out)
{
    JxrContainer container;
    if (int e = container.open(data, length))
        return e;
    if (container.ifdCount() < 1)
        return JxrContainer::kFormatError;
    int format = container.pixelFormat(0);
    uint32_t width = container.imageWidth(0);
    uint32_t height = container.imageHeight(0);
    uint32_t imageOffset = container.imageOffset(0);
    uint32_t alphaOffset = container.alphaOffset(0);
    // Called for their checks: a missing image byte count or a malformed alpha one sets the
    // container's error, which is tested once for all the getters.
    container.imageByteCount(0);
    container.alphaByteCount(0);
    if (int e = container.error())
        return e;
    // Counted on the padded size, because decodePlane's buffers hold whole macroblocks: 17 by 17
    // pixels count as 32 * 32 * 4 = 4096 bytes.
    if (width == 0 || height == 0 || uint64_t(macroblocks(width)) * macroblocks(height) * kMacroblock * kMacroblock * 4
            > base::kMaxBufferBytes)
        return kJxrCodecFailed;
    bool grey = format == 48;
    bool withAlpha = format == 11 || format == 17;
    bool premultiplied = format == 17;
    if (!grey && !withAlpha && format != 0 && format != 1 && format != 2)
        return kJxrCodecFailed;
    if (withAlpha && alphaOffset == 0)
        return kJxrCodecFailed; // alpha inside the colour codestream: not read here

    std::vector<uint8_t> colour, alpha;
    size_t colourStride = 0, alphaStride = 0;
    // Both planes are decoded before 'out' is touched, so an error answer leaves the caller's
    // image as it was.
    if (!decodePlane(container, imageOffset, width, height, grey, colour, colourStride))
        return kJxrCodecFailed;
    if (withAlpha && !decodePlane(container, alphaOffset, width, height, true, alpha, alphaStride))
        return kJxrCodecFailed;

    out.width = width;
    out.height = height;
    out.hasAlpha = withAlpha;
    out.argb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* c = colour.data() + y * colourStride;
        const uint8_t* a = withAlpha ? alpha.data() + y * alphaStride : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t b, g, r;
            if (grey) {
                b = g = r = c[x];
            } else {
                b = c[3 * x];
                g = c[3 * x + 1];
                r = c[3 * x + 2];
            }
            uint32_t alphaValue = a ? a[x] : 255;
            // Straight alpha is multiplied in, with 127 added to round to nearest: 200 at alpha
            // 128 gives 25727 / 255 = 100. Format 17 is stored premultiplied, and multiplying
            // again would darken it.
            if (a && !premultiplied) {
                b = (b * alphaValue + 127) / 255;
                g = (g * alphaValue + 127) / 255;
                r = (r * alphaValue + 127) / 255;
            }
            out.argb[size_t(y) * width + x] = alphaValue << 24 | r << 16 | g << 8 | b;
        }
    }
    return 0;
}

int encodeJxrImage(const uint32_t* argb, uint32_t width, uint32_t height, bool hasAlpha, std::vector<uint8_t>& out)
{
    if (width == 0 || height == 0 || uint64_t(width) * height * 4 > base::kMaxBufferBytes)
        return kJxrCodecFailed;
    JxrContainer container;
    // A step runs only if those before it succeeded. The IFD has to be written before any coding,
    // as it leaves the stream where the image data begins.
    int e = container.beginWrite();
    if (!e)
        e = container.beginIFD();
    if (!e)
        e = container.setPixelFormat(hasAlpha ? JxrContainer::kFormat32bppPBGRA : JxrContainer::kFormat24bppBGR);
    if (!e)
        e = container.setSize(width, height);
    if (!e)
        e = container.setAlpha(hasAlpha);
    if (!e)
        e = container.writeIFD();
    if (e)
        return e;
    // Lowest byte first gives the BGR order the coder is told to expect: 0x80402010 becomes 0x10,
    // 0x20, 0x40.
    auto colourRow = [&](uint32_t y, uint8_t* row) {
        const uint32_t* p = argb + size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(p[x]);
            row[3 * x + 1] = uint8_t(p[x] >> 8);
            row[3 * x + 2] = uint8_t(p[x] >> 16);
        }
    };
    // The coder writes through the container, so a stream error such as the size limit is the more
    // exact answer and goes before the general code.
    if (!encodePlane(container, width, height, false, colourRow))
        return container.error() ? container.error() : kJxrCodecFailed;
    // Has to come before the alpha plane: it closes the image's length, records where alpha starts
    // and moves the stream there.
    if (int f = container.finishWrite())
        return f;
    if (hasAlpha) {
        auto alphaRow = [&](uint32_t y, uint8_t* row) {
            const uint32_t* p = argb + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x)
                row[x] = uint8_t(p[x] >> 24);
        };
        if (!encodePlane(container, width, height, true, alphaRow))
            return container.error() ? container.error() : kJxrCodecFailed;
        if (int f = container.finishAlpha())
            return f;
    }
    out.assign(container.writtenData(), container.writtenData() + container.writtenSize());
    return 0;
}

} // namespace render
