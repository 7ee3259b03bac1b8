/*
 * Decodes the first image of a JPEG XR container into a 32-bit bitmap of premultiplied pixels. The
 * header read checks the size, picks the pixel format and keeps the opened container, which the
 * decode then needs. Decoding runs the colour plane first and a separate alpha plane second, each
 * through its own macroblock decoder that calls back for every block. Both passes share the target
 * bitmap, which is set up and locked on the first block and unlocked when the decode ends.
 */
#include "player/loading/images/jxr/JpegXrImageDecoder.h"

#include "base/BufferLimits.h"
#include "player/core/player/PlayerFacts.h"
#include "player/loading/images/jxr/JxrSamples.h"
#include "render/bitmaps/codecs/JxrContainer.h"
#include "render/bitmaps/codecs/JxrMacroblocks.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstring>

namespace coreplayer {

using render::JxrContainer;
using render::JxrMacroblockDecoder;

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
    // The container is kept in a local until the checks pass, so a failed read does not set
    // m_container, which decode takes as the sign of a header read.
    if (container->open(m_data, m_length) != 0 || container->ifdCount() < 1)
        return 0;
    // The size must be a valid bitmap size; the pixel format from its GUID.
    m_width = int32_t(container->imageWidth(0));
    m_height = int32_t(container->imageHeight(0));
    // One error check after both queries covers width and height. Without a player there are no
    // size limits to test, so the read fails.
    if (container->error() || !m_player || !isBitmapSizeValidFor(*m_player, m_width, m_height))
        return 0;
    uint8_t guid[16];
    int format = container->pixelFormat(0);
    // An index past the table still fills the array, from entry 0, but the format is then recorded
    // as 0. Otherwise the GUID's last byte is the format the block writers compare against.
    JxrContainer::pixelFormatGuid(format < JxrContainer::kPixelFormatCount ? format : 0, guid);
    m_format = format < JxrContainer::kPixelFormatCount ? guid[15] : 0;
    // A separate alpha plane.
    m_hasAlpha = false;
    if (container->alphaBandPresence(0) != 0) {
        m_hasAlpha = container->alphaOffset(0) != 0;
        if (m_hasAlpha) {
            // The flag is set here and not cleared on other paths, so the caller must initialize
            // it.
            if (alphaProvisional)
                *alphaProvisional = true;
            m_container = std::move(container);
            return 1;
        }
    }
    // Else whether the codestream carries alpha.
    int64_t offset = container->imageOffset(0), count = container->imageByteCount(0);
    if (!container->error() && rangeInData(offset, count)) {
        // A throwaway decoder reads just the codestream header. If that fails, the image counts as
        // having no alpha and the header read still succeeds.
        JxrMacroblockDecoder probe;
        if (probe.readHeader(*container, uint32_t(offset), false))
            m_hasAlpha = probe.codestreamAlpha();
    }
    m_container = std::move(container);
    return 1;
}

void JpegXrImageDecoder::endLock()
{
    // The flag makes this harmless when no block was written and so no lock was taken.
    if (m_locked) {
        m_target->unlockBits();
        m_locked = false;
    }
}

uint32_t* JpegXrImageDecoder::prepareTarget(JxrMacroblockDecoder& codec, int32_t& stride)
{
    // The target is set up at the codec's padded size on the first macroblock.
    if (!m_target->hasBits()) {
        // The block writers store full 16 by 16 squares without clipping, so the bitmap needs room
        // for the padded size. The alpha pass finds the bits already there and keeps the colours.
        m_target->setupPadded(render::kBitmap32, int32_t(codec.width()), int32_t(codec.height()),
                              int32_t(codec.paddedWidth()), int32_t(codec.paddedHeight()), nullptr, false, false);
        m_target->setHasAlpha(codec.codestreamAlpha());
    }
    if (!m_locked) {
        m_target->lockBits(true);
        m_locked = true;
    }
    // The stride is returned in pixels, since the writers index 32-bit words.
    stride = m_target->rowBytes() / 4;
    return reinterpret_cast<uint32_t*>(m_target->getBits());
}

void JpegXrImageDecoder::writeImageMacroblock(JxrMacroblockDecoder& codec, int32_t mx, int32_t my, uint32_t* samples)
{
    int32_t stride;
    uint32_t* bits = prepareTarget(codec, stride);
    if (!bits)
        return;
    JxrSampleLayout layout = convertJxrSamples(m_format, codec.bitDepth(), samples, codec.samplesPerPixel() * 256,
                                               codec.channels(), codec.alphaSamples(), false);
    int32_t c = layout.channels, a = layout.alpha;
    // Layouts with no channels or two are not drawn, and the block is left as it was.
    if (c == 2 || c == 0)
        return;
    bool premultiplied = m_format == 0x10 || m_format == 0x17;
    for (int32_t row = 0; row < 16; ++row) {
        uint32_t* out = bits + int64_t(16 * my + row) * stride + 16 * mx;
        for (int32_t column = 0; column < 16; ++column) {
            // Samples are interleaved: with three channels and alpha, row 1, column 2 starts at 18
            // * 4 = 72.
            const uint32_t* s = samples + (row * 16 + column) * (c + a);
            uint32_t pixel;
            if (c == 1) {
                pixel = 0xFF000000u + s[0] * 0x010101u;
            } else if (a) {
                uint32_t r = s[0], g = s[1], b = s[2], alpha = s[c];
                // Premultiplied formats are clamped so that no colour exceeds its alpha. The
                // others are multiplied with a plain shift by 8, so 255 at alpha 255 becomes 254.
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

// Reads back the pixels the colour pass stored and combines them with alpha, so it must run after
// that pass and once per block.
void JpegXrImageDecoder::writeAlphaMacroblock(JxrMacroblockDecoder& codec, int32_t mx, int32_t my, uint32_t* samples)
{
    int32_t stride;
    uint32_t* bits = prepareTarget(codec, stride);
    if (!bits)
        return;
    JxrSampleLayout layout = convertJxrSamples(m_format, codec.bitDepth(), samples, codec.channels() * 256,
                                               codec.channels(), 0, true);
    if (layout.channels != 1)
        return;
    // Close to x * a / 255: x = 200, a = 128 gives 25701 >> 8 = 100, and a = 255 keeps x.
    auto scale = [](uint32_t x, uint32_t a) { return (x * a + ((x * a) >> 8) + 1) >> 8; };
    for (int32_t row = 0; row < 16; ++row) {
        uint32_t* out = bits + int64_t(16 * my + row) * stride + 16 * mx;
        for (int32_t column = 0; column < 16; ++column) {
            uint32_t a = samples[row * 16 + column];
            uint32_t p = out[column];
            uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            // This format's colours are sRGB-encoded before the multiplication; the order matters
            // because the encoding is not linear.
            if (m_format == 0x1A) {
                r = uint32_t(srgbEncode8(int32_t(r)));
                g = uint32_t(srgbEncode8(int32_t(g)));
                b = uint32_t(srgbEncode8(int32_t(b)));
                // The same result as 'scale' in one step: 200 * 128 * 257 + 256, shifted by 16, is
                // also 100.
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
    JxrMacroblockDecoder image;
    if (!image.readHeader(container, uint32_t(offset), false)
        || !image.start(container, uint32_t(offset), uint32_t(m_width), uint32_t(m_height), true)) {
        endLock();
        return 0;
    }
    // A damaged colour plane counts as decoded.
    if (!image.decode([&](int32_t mx, int32_t my, uint32_t* samples) { writeImageMacroblock(image, mx, my, samples); })) {
        endLock();
        return 1;
    }
    if (image.codestreamAlpha())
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
    JxrMacroblockDecoder alpha;
    if (!alpha.readHeader(container, uint32_t(alphaOffset), true)
        || !alpha.start(container, uint32_t(alphaOffset), uint32_t(m_width), uint32_t(m_height), true)) {
        endLock();
        return 0;
    }
    // A failure here answers 0 although the colours, and perhaps some alpha blocks, are already in
    // the target. The target is marked as having alpha here only after the whole plane decoded.
    bool ok = alpha.decode([&](int32_t mx, int32_t my, uint32_t* samples) { writeAlphaMacroblock(alpha, mx, my, samples); });
    if (ok)
        m_target->setHasAlpha(true);
    endLock();
    return ok ? 1 : 0;
}

} // namespace coreplayer
