// The JPEG XR encoder of bitmap data: one codestream over libjxr's coder in
// a JxrContainer, for a transparent bitmap with its (premultiplied) alpha
// plane inside the same codestream.

#include "player/bitmaps/engine/BitmapEncoding.h"

#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/JxrStream.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/StoreRectLock.h"

#include <windowsmediaphoto.h>

#include <algorithm>

namespace coreplayer {

using render::JxrContainer;
using render::jxrStreamOf;

namespace {

// The coder takes its input in macroblock rows, so encodeRows hands over 16 pixel rows per call.
constexpr uint32_t kMacroblock = 16;
// The largest flexbits trim the coder takes.
constexpr int32_t kMaxTrimFlexBits = 15;

// Maps the script's quantization to the coder's quantizer index in three stretches, which rise
// with jumps between them: 15 gives 30, 16 gives 34, 48 gives 66, 49 gives 69 and 100 gives 120.
uint8_t quantizerOf(int32_t quantization)
{
    if (quantization == 0)
        return 1;   // lossless
    if (quantization <= 15)
        return uint8_t(quantization * 2);
    if (quantization <= 48)
        return uint8_t(quantization + 18);
    return uint8_t(quantization + 20);
}

// Feeds the coder the rows of the rectangle one macroblock row at a time:
// red, green, blue (and alpha) bytes of each stored word, zero past the
// last row.
bool encodeRows(CTXSTRCODEC codec, const render::StoreRectLock& pixels, uint32_t width, uint32_t height, bool alpha)
{
    const uint32_t channels = alpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * channels;
    std::vector<uint8_t> band(rowBytes * kMacroblock);
    for (uint32_t y = 0; y < height; y += kMacroblock) {
        // The last band may be short: a height of 40 goes out as 16, 16 and 8 rows.
        const uint32_t lines = std::min(kMacroblock, height - y);
        // The band is reused, so without clearing it a short last band would still hold rows of
        // the previous one.
        std::fill(band.begin(), band.end(), 0);
        for (uint32_t i = 0; i < lines; ++i) {
            // Rows and columns count from the corner of the locked rectangle, not of the store.
            const uint32_t* row = pixels.row(y + i);
            uint8_t* out = band.data() + i * rowBytes;
            for (uint32_t x = 0; x < width; ++x, out += channels) {
                const uint32_t word = row[x];
                out[0] = uint8_t(word >> 16);
                out[1] = uint8_t(word >> 8);
                out[2] = uint8_t(word);
                if (alpha)
                    out[3] = uint8_t(word >> 24);
            }
        }
        CWMImageBufferInfo buffer {};
        buffer.pv = band.data();
        buffer.cLine = lines;
        buffer.cbStride = rowBytes;
        if (ImageStrEncEncode(codec, &buffer) != ICERR_OK)
            return false;
    }
    return true;
}

} // namespace

bool encodeJpegXr(render::LockablePixelStore& store, const render::SRECT& rect, int32_t quantization, int32_t colourFormat,
                  int32_t trimFlexBits, std::vector<uint8_t>& out)
{
    const int32_t format = store.format();
    if (format != render::kStoreArgbOpaque && format != render::kStoreArgb)
        return false;
    render::StoreRectLock pixels(store, rect);
    if (!pixels.ok())
        return false;
    const bool alpha = format == render::kStoreArgb;
    // With alpha the trim is dropped whatever was asked, so the limit below can refuse opaque
    // bitmaps only.
    if (alpha)
        trimFlexBits = 0;
    if (trimFlexBits > kMaxTrimFlexBits)
        return false;
    const uint32_t width = uint32_t(rect.xmax - rect.xmin), height = uint32_t(rect.ymax - rect.ymin);

    JxrContainer container;
    // Each container step runs only while the earlier ones returned 0, so the first error skips
    // the rest and ends the encoding.
    int e = container.beginWrite();
    if (!e)
        e = container.beginIFD();
    if (!e)
        e = container.setPixelFormat(alpha ? JxrContainer::kFormat32bppPBGRA : JxrContainer::kFormat24bppBGR);
    if (!e)
        e = container.setSize(width, height);
    // False even for a transparent bitmap, because its alpha travels inside the main codestream
    // and not as a separate plane.
    if (!e)
        e = container.setAlpha(false);
    if (!e)
        e = container.writeIFD();
    if (e)
        return false;

    // The coder writes straight into the container, so this comes after the directory has been
    // written.
    WMPStream stream = jxrStreamOf(container);
    CWMImageInfo info {};
    info.cWidth = width;
    info.cHeight = height;
    info.cfColorFormat = CF_RGB;
    info.bdBitDepth = BD_8;
    info.cBitsPerUnit = alpha ? 32 : 24;
    // Matches the red-first byte order that encodeRows produces.
    info.bRGB = TRUE;
    CWMIStrCodecParam param {};
    // The number is passed through unconverted, so callers must supply a COLORFORMAT value.
    param.cfColorFormat = COLORFORMAT(colourFormat);
    param.bdBitDepth = BD_LONG;
    param.olOverlap = OL_ONE;
    param.bfBitstreamFormat = SPATIAL;
    param.sbSubband = SB_ALL;
    param.cChannel = alpha ? 4 : 3;
    // Mode 3: the coder writes the alpha plane into the same codestream.
    param.uAlphaMode = alpha ? 3 : 0;
    param.uiTrimFlexBits = uint8_t(trimFlexBits);
    param.cNumOfSliceMinus1V = 0;
    param.cNumOfSliceMinus1H = 0;
    param.uiDefaultQPIndex = quantizerOf(quantization);
    // Alpha is quantized like the colours, so quantization 0 keeps both at index 1.
    param.uiDefaultQPIndexAlpha = param.uiDefaultQPIndex;
    param.pWStream = &stream;
    CTXSTRCODEC codec = nullptr;
    if (ImageStrEncInit(&info, &param, &codec) != ICERR_OK)
        return false;
    bool ok = encodeRows(codec, pixels, width, height, alpha);
    // Runs even when a band failed, since it ends the coder that ImageStrEncInit set up. A failure
    // here also fails the encoding.
    if (ImageStrEncTerm(codec) != ICERR_OK)
        ok = false;
    if (!ok || container.finishWrite() != JxrContainer::kOk)
        return false;
    // The finished file is appended after whatever the vector already holds. Every failure returns
    // before this point, leaving the vector untouched.
    out.insert(out.end(), container.writtenData(), container.writtenData() + container.writtenSize());
    return true;
}

} // namespace coreplayer
