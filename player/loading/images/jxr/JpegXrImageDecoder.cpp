#include "player/loading/images/jxr/JpegXrImageDecoder.h"

#include "base/BufferLimits.h"
#include "player/core/player/PlayerFacts.h"
#include "player/loading/images/jxr/JxrContainer.h"
#include "player/loading/images/jxr/JxrSamples.h"
#include "player/loading/images/jxr/JxrStream.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <windowsmediaphoto.h>

namespace coreplayer {

namespace {

constexpr uint32_t kMacroblock = 16;
constexpr int32_t kMaxSamples = 5 * 256;

uint32_t padded(size_t pixels) { return uint32_t((pixels + kMacroblock - 1) / kMacroblock * kMacroblock); }

int32_t bytesPerSample(int32_t bitDepth)
{
    switch (bitDepth) {
    case BD_8: return 1;
    case BD_16:
    case BD_16S:
    case BD_16F: return 2;
    case BD_32S:
    case BD_32F: return 4;
    default: return 0;   // packed forms are not read
    }
}

int32_t colourChannels(COLORFORMAT format)
{
    switch (format) {
    case Y_ONLY: return 1;
    case CF_RGB: return 3;
    case CMYK: return 4;
    default: return 0;   // planar YUV and n-channel output are not read
    }
}

} // namespace

struct JpegXrImageDecoder::Codec {
    using Callback = void (JpegXrImageDecoder::*)(Codec&, int32_t, int32_t, uint32_t*);

    CWMImageInfo info {};
    CWMIStrCodecParam param {};
    WMPStream stream {};
    CTXSTRCODEC context = nullptr;
    Callback callback = nullptr;
    int32_t channels = 0;
    int32_t alpha = 0;
    int32_t bitDepth = 0;
    int32_t sampleBytes = 0;
    uint32_t width = 0, height = 0, paddedWidth = 0, paddedHeight = 0;
    bool codestreamAlpha = false;
    std::vector<uint8_t> rows;
    size_t stride = 0;

    Codec() = default;
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
    ~Codec()
    {
        if (context)
            ImageStrDecTerm(context);
    }

    // Reads the codestream header at 'offset'; with a callback the decoder
    // is made too, for a codestream of the expected size. False when the
    // header does not read.
    bool open(JxrContainer& container, uint32_t offset, bool alphaPass, Callback onMacroblock,
              uint32_t expectedWidth = 0, uint32_t expectedHeight = 0)
    {
        callback = onMacroblock;
        container.seek(offset, 0);
        stream = jxrStreamOf(container);
        param.pWStream = &stream;
        param.sbSubband = SB_ALL;
        // Kept by the header read only when the codestream carries alpha.
        param.uAlphaMode = alphaPass ? 0 : 2;
        if (ImageStrDecGetInfo(&info, &param) != ICERR_OK)
            return false;
        codestreamAlpha = !alphaPass && param.uAlphaMode == 2;
        width = uint32_t(info.cWidth);
        height = uint32_t(info.cHeight);
        paddedWidth = padded(width);
        paddedHeight = padded(height);
        if (!callback)
            return true;
        // The codec writes as many rows and columns as its own header says:
        // a codestream of another size than the container's is refused.
        if (width != expectedWidth || height != expectedHeight)
            return false;
        bitDepth = int32_t(info.bdBitDepth);
        channels = colourChannels(info.cfColorFormat);
        alpha = codestreamAlpha ? 1 : 0;
        sampleBytes = bytesPerSample(bitDepth);
        if (!channels || !sampleBytes || width == 0 || height == 0)
            return false;
        stride = size_t(paddedWidth) * size_t(channels + alpha) * size_t(sampleBytes);
        if (uint64_t(stride) * paddedHeight > base::kMaxBufferBytes)
            return false;
        // The decoder is made from fresh records describing the output
        // wanted; the header's own values are not handed back to it.
        COLORFORMAT format = info.cfColorFormat;
        BITDEPTH_BITS depth = info.bdBitDepth;
        info = {};
        info.cWidth = width;
        info.cHeight = height;
        info.cfColorFormat = format;
        info.bdBitDepth = depth;
        info.cBitsPerUnit = size_t(channels + alpha) * size_t(sampleBytes) * 8;
        info.bRGB = channels >= 3 ? TRUE : FALSE;
        info.cROIWidth = info.cThumbnailWidth = width;
        info.cROIHeight = info.cThumbnailHeight = height;
        info.oOrientation = O_NONE;
        param = {};
        param.pWStream = &stream;
        param.sbSubband = SB_ALL;
        param.uAlphaMode = codestreamAlpha ? 2 : 0;
        container.seek(offset, 0);
        if (ImageStrDecInit(&info, &param, &context) != ICERR_OK) {
            context = nullptr;
            return false;
        }
        rows.assign(stride * paddedHeight, 0);
        return true;
    }

    uint32_t sample(const uint8_t* p) const
    {
        switch (bitDepth) {
        case BD_8: return p[0];
        case BD_16:
        case BD_16F: {
            uint16_t v;
            memcpy(&v, p, 2);
            return v;
        }
        case BD_16S: {
            int16_t v;
            memcpy(&v, p, 2);
            return uint32_t(int32_t(v));
        }
        default: {
            uint32_t v;
            memcpy(&v, p, 4);
            return v;
        }
        }
    }

    // The codec's rows, one macroblock row per call, handed on as macroblocks.
    bool decode(JpegXrImageDecoder& decoder)
    {
        size_t handed = 0;
        return decodeMacroblockRows(context, rows.data(), paddedHeight, stride, height, [&](size_t decoded) {
            while (handed < decoded && (handed + kMacroblock <= decoded || decoded >= height)) {
                handOn(decoder, int32_t(handed / kMacroblock));
                handed += kMacroblock;
            }
        });
    }

    void handOn(JpegXrImageDecoder& decoder, int32_t my)
    {
        uint32_t samples[kMaxSamples];
        int32_t perPixel = channels + alpha;
        for (uint32_t mx = 0; mx < paddedWidth / kMacroblock; ++mx) {
            for (uint32_t r = 0; r < kMacroblock; ++r) {
                const uint8_t* row = rows.data() + (size_t(my) * kMacroblock + r) * stride;
                for (uint32_t c = 0; c < kMacroblock; ++c) {
                    const uint8_t* p = row + (size_t(mx) * kMacroblock + c) * size_t(perPixel) * size_t(sampleBytes);
                    for (int32_t k = 0; k < perPixel; ++k)
                        samples[(r * kMacroblock + c) * uint32_t(perPixel) + uint32_t(k)] = sample(p + k * sampleBytes);
                }
            }
            (decoder.*callback)(*this, int32_t(mx), my, samples);
        }
    }
};

JpegXrImageDecoder::JpegXrImageDecoder(const uint8_t* data, uint32_t length, render::SBitmapCore* target, CorePlayer* player)
    : m_target(target)
    , m_data(data)
    , m_length(length)
    , m_player(player)
{
}

JpegXrImageDecoder::~JpegXrImageDecoder() = default;

bool JpegXrImageDecoder::rangeInData(int64_t offset, int64_t count) const
{
    return offset >= 0 && count >= 0 && offset < 0x7FFFFFFE && count < 0x7FFFFFFE && offset + count - 1 <= m_length;
}

int JpegXrImageDecoder::readHeader(bool* alphaProvisional)
{
    // The container, with at least one image.
    auto container = std::make_unique<JxrContainer>();
    if (container->open(m_data, m_length) != 0 || container->ifdCount() < 1)
        return 0;
    // The size must be a valid bitmap size; the pixel format from its GUID.
    m_width = int32_t(container->imageWidth(0));
    m_height = int32_t(container->imageHeight(0));
    if (container->error() || !m_player || !isBitmapSizeValidFor(*m_player, m_width, m_height))
        return 0;
    uint8_t guid[16];
    int format = container->pixelFormat(0);
    JxrContainer::pixelFormatGuid(format < JxrContainer::kPixelFormatCount ? format : 0, guid);
    m_format = format < JxrContainer::kPixelFormatCount ? guid[15] : 0;
    // A separate alpha plane.
    m_hasAlpha = false;
    if (container->alphaBandPresence(0) != 0) {
        m_hasAlpha = container->alphaOffset(0) != 0;
        if (m_hasAlpha) {
            if (alphaProvisional)
                *alphaProvisional = true;
            m_container = std::move(container);
            return 1;
        }
    }
    // Else whether the codestream carries alpha.
    int64_t offset = container->imageOffset(0), count = container->imageByteCount(0);
    if (!container->error() && rangeInData(offset, count)) {
        Codec probe;
        if (probe.open(*container, uint32_t(offset), false, nullptr))
            m_hasAlpha = probe.codestreamAlpha;
    }
    m_container = std::move(container);
    return 1;
}

void JpegXrImageDecoder::endLock()
{
    if (m_locked) {
        m_target->unlockBits();
        m_locked = false;
    }
}

uint32_t* JpegXrImageDecoder::prepareTarget(Codec& codec, int32_t& stride)
{
    // The target is set up at the codec's padded size on the first macroblock.
    if (!m_target->hasBits()) {
        m_target->setupPadded(render::kBitmap32, int32_t(codec.width), int32_t(codec.height), int32_t(codec.paddedWidth),
                              int32_t(codec.paddedHeight), nullptr, false, false);
        m_target->setHasAlpha(codec.codestreamAlpha);
    }
    if (!m_locked) {
        m_target->lockBits(true);
        m_locked = true;
    }
    stride = m_target->rowBytes() / 4;
    return reinterpret_cast<uint32_t*>(m_target->getBits());
}

void JpegXrImageDecoder::writeImageMacroblock(Codec& codec, int32_t mx, int32_t my, uint32_t* samples)
{
    int32_t stride;
    uint32_t* bits = prepareTarget(codec, stride);
    if (!bits)
        return;
    JxrSampleLayout layout = convertJxrSamples(m_format, codec.bitDepth, samples, (codec.channels + codec.alpha) * 256,
                                               codec.channels, codec.alpha, false);
    int32_t c = layout.channels, a = layout.alpha;
    if (c == 2 || c == 0)
        return;
    bool premultiplied = m_format == 0x10 || m_format == 0x17;
    for (int32_t row = 0; row < 16; ++row) {
        uint32_t* out = bits + int64_t(16 * my + row) * stride + 16 * mx;
        for (int32_t column = 0; column < 16; ++column) {
            const uint32_t* s = samples + (row * 16 + column) * (c + a);
            uint32_t pixel;
            if (c == 1) {
                pixel = 0xFF000000u + s[0] * 0x010101u;
            } else if (a) {
                uint32_t r = s[0], g = s[1], b = s[2], alpha = s[c];
                if (premultiplied)
                    pixel = alpha << 24 | std::min(r, alpha) << 16 | std::min(g, alpha) << 8 | std::min(b, alpha);
                else
                    pixel = alpha << 24 | ((r * alpha) >> 8) << 16 | ((g * alpha) >> 8) << 8 | (b * alpha) >> 8;
            } else {
                pixel = 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2];
            }
            out[column] = pixel;
        }
    }
}

void JpegXrImageDecoder::writeAlphaMacroblock(Codec& codec, int32_t mx, int32_t my, uint32_t* samples)
{
    int32_t stride;
    uint32_t* bits = prepareTarget(codec, stride);
    if (!bits)
        return;
    JxrSampleLayout layout = convertJxrSamples(m_format, codec.bitDepth, samples, codec.channels * 256,
                                               codec.channels, 0, true);
    if (layout.channels != 1)
        return;
    auto scale = [](uint32_t x, uint32_t a) { return (x * a + ((x * a) >> 8) + 1) >> 8; };
    for (int32_t row = 0; row < 16; ++row) {
        uint32_t* out = bits + int64_t(16 * my + row) * stride + 16 * mx;
        for (int32_t column = 0; column < 16; ++column) {
            uint32_t a = samples[row * 16 + column];
            uint32_t p = out[column];
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (m_format == 0x1A) {
                r = uint32_t(srgbEncode8(int32_t(r)));
                g = uint32_t(srgbEncode8(int32_t(g)));
                b = uint32_t(srgbEncode8(int32_t(b)));
                r = (r * a * 257 + 256) >> 16;
                g = scale(g, a);
                b = scale(b, a);
            } else if (m_format != 0x10 && m_format != 0x17) {
                r = scale(r, a);
                g = scale(g, a);
                b = scale(b, a);
            }
            out[column] = a << 24 | r << 16 | g << 8 | b;
        }
    }
}

int JpegXrImageDecoder::decode()
{
    // Without a header read first, the header is read and nothing decoded.
    if (!m_container) {
        readHeader(nullptr);
        endLock();
        return 0;
    }
    JxrContainer& container = *m_container;
    int64_t offset = container.imageOffset(0), count = container.imageByteCount(0);
    // The image range is checked before the codec reads anything.
    if (container.error() || !rangeInData(offset, count))
        return 0;
    Codec image;
    if (!image.open(container, uint32_t(offset), false, &JpegXrImageDecoder::writeImageMacroblock, uint32_t(m_width),
                    uint32_t(m_height))) {
        endLock();
        return 0;
    }
    // A damaged colour plane counts as decoded.
    if (!image.decode(*this)) {
        endLock();
        return 1;
    }
    if (image.codestreamAlpha)
        m_target->setHasAlpha(true);
    // Then the alpha plane, when there is one.
    int64_t alphaOffset = container.alphaOffset(0), alphaCount = container.alphaByteCount(0);
    if (alphaOffset == 0) {
        endLock();
        return 1;
    }
    // JxrEncApp writes the file's length as the alpha byte count: a count
    // past the end is read as the rest of the data (the stream stops there).
    if (alphaOffset < int64_t(m_length))
        alphaCount = std::min<int64_t>(alphaCount, int64_t(m_length) - alphaOffset);
    if (!rangeInData(alphaOffset, alphaCount)) {
        endLock();
        return 0;
    }
    Codec alpha;
    if (!alpha.open(container, uint32_t(alphaOffset), true, &JpegXrImageDecoder::writeAlphaMacroblock, uint32_t(m_width),
                    uint32_t(m_height))) {
        endLock();
        return 0;
    }
    bool ok = alpha.decode(*this);
    if (ok)
        m_target->setHasAlpha(true);
    endLock();
    return ok ? 1 : 0;
}

} // namespace coreplayer
