#include "render/bitmaps/codecs/JxrPlaneImage.h"

#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/JxrMacroblocks.h"

namespace render {

namespace {

// Channels a pixel format code hands out (alpha counted for code 11).
int32_t channelsOf(int32_t code)
{
    switch (code) {
    case 48: return 1;
    case 1:
    case 55:
    case 56: return 3;
    case 11: return 4;
    default: return 0;
    }
}

bool decodeCodestream(JxrContainer& container, uint32_t offset, uint32_t width, uint32_t height, bool alphaPass,
                      int32_t wantedChannels, bool padAlpha, const JxrPlanePixel& pixel)
{
    JxrMacroblockDecoder codec;
    if (!codec.readHeader(container, offset, alphaPass) || !codec.start(container, offset, width, height, false)
        || codec.samplesPerPixel() != wantedChannels)
        return false;
    uint32_t w = width, h = height;
    int32_t perPixel = codec.samplesPerPixel();
    return codec.decode([&](int32_t column, int32_t row, uint32_t* samples) {
        constexpr uint32_t kSide = JxrMacroblockDecoder::kMacroblock;
        uint32_t x0 = uint32_t(column) * kSide, y0 = uint32_t(row) * kSide;
        for (uint32_t r = 0; r < kSide && y0 + r < h; ++r)
            for (uint32_t c = 0; c < kSide && x0 + c < w; ++c)
                if (padAlpha) {
                    // The colour of a planar-alpha image, opaque until its
                    // alpha pass.
                    const uint32_t* s = samples + (r * kSide + c) * uint32_t(perPixel);
                    const uint32_t colour[4] = { s[0], s[1], s[2], 255 };
                    pixel(x0 + c, y0 + r, colour, false);
                } else {
                    pixel(x0 + c, y0 + r, samples + (r * kSide + c) * uint32_t(perPixel), alphaPass);
                }
    });
}

} // namespace

bool decodeJpegXrPlane(const uint8_t* data, uint32_t length, int32_t pixelFormatCode, uint32_t width, uint32_t height,
                       const JxrPlanePixel& pixel)
{
    int32_t channels = channelsOf(pixelFormatCode);
    JxrContainer container;
    if (!channels || container.open(data, length) != JxrContainer::kOk || container.ifdCount() < 1
        || container.pixelFormat(0) != pixelFormatCode)
        return false;
    uint32_t w = container.imageWidth(0), h = container.imageHeight(0);
    uint32_t offset = container.imageOffset(0), count = container.imageByteCount(0);
    uint32_t alphaOffset = container.alphaOffset(0);
    if (container.error() || w == 0 || h == 0 || w >= 65536 || h >= 65536 || w > width || h > height
        || offset >= length || count > length - offset)
        return false;
    if (channels == 4 && alphaOffset) {
        // Planar alpha: the colour codestream, then the alpha one.
        return alphaOffset < length && decodeCodestream(container, offset, w, h, false, 3, true, pixel)
            && decodeCodestream(container, alphaOffset, w, h, true, 1, false, pixel);
    }
    return decodeCodestream(container, offset, w, h, false, channels, false, pixel);
}

} // namespace render
