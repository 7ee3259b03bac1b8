// The PNG reader's palette, gamma and transparency chunks.

#include "base/Saturating.h"
#include "player/loading/images/png/PngFormat.h"
#include "player/loading/images/png/PngReader.h"
#include "player/core/player/PlayerFacts.h"

#include <cmath>

namespace coreplayer {

namespace {

// Content from this version on builds the gamma table over 0..255 and
// treats exponents within 0.05 of 1 as exactly 1.
constexpr bool gammaOverFullRange(int contentVersion) { return contentVersion >= 13; }

} // namespace

bool PngReader::readPalette(const uint8_t* body, int32_t length)
{
    // The upper limit is 256 entries of three bytes. Entries beyond the chunk's count become 0, so
    // an index that points past the palette draws a transparent pixel.
    if (length > 768 || length % 3 != 0)
        return false;
    int32_t count = length / 3;
    for (int32_t j = 0; j < 256; ++j) {
        const uint8_t* rgb = body + 3 * j;
        m_palette[j] = j < count ? 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2] : 0;
    }
    // Each entry was just written as opaque, so a PLTE that follows tRNS discards the alpha that
    // tRNS stored.
    m_paletteKnown = true;
    return true;
}

bool PngReader::readGamma(const uint8_t* body, int32_t length)
{
    if (length != 4)
        return false;
    double gamma = readBigEndian32(body) / 100000.0;
    // A file gamma of 45455 gives 0.45455 * 2.2, about 1, and so an exponent of about 1 that
    // leaves colours nearly unchanged.
    double exponent = 1 / (gamma * 2.2);
    if (gammaOverFullRange(contentVersionOf(m_player))) {
        if (std::fabs(exponent - 1) < 0.05)
            exponent = 1;
        for (int i = 0; i < 256; ++i)
            m_gamma[i] = uint8_t(base::saturatingToInt32(255 * std::pow(i / 255.0, exponent)));
    } else {
        // Dividing by 256 keeps the top input below full scale: with exponent 1, entry 255 is
        // computed as about 254.0.
        for (int j = 0; j < 256; ++j)
            m_gamma[j] = uint8_t(base::saturatingToInt32(255 * std::pow(j / 256.0, exponent)));
    }
    return true;
}

bool PngReader::readTransparency(const uint8_t* body, int32_t length)
{
    m_hasAlpha = true;
    switch (m_colourType) {
    case 2: {
        if (length != 6)
            return false;
        // The key must be cut to 8 bits the way emitRow cuts pixels: the high byte of each pair at
        // depth 16, the low byte otherwise. The 0xFF on top keeps a black key distinct from 0,
        // which means no key.
        int low = m_bitDepth == 16 ? 0 : 1;
        m_colourKey = 0xFF000000u | uint32_t(body[low]) << 16 | uint32_t(body[low + 2]) << 8 | body[low + 4];
        return true;
    }
    case 3:
        if (length > 256)
            return false;
        // A chunk shorter than the palette leaves the remaining entries opaque.
        for (int32_t i = 0; i < length; ++i)
            m_palette[i] = (m_palette[i] & 0x00FFFFFFu) | uint32_t(body[i]) << 24;
        return true;
    case 0: {
        if (length != 2)
            return false;
        // Widened like the pixels, or the two would not match: a 4-bit key of 5 becomes 0x55.
        uint32_t grey = greyOfSample(uint32_t(body[0]) << 8 | body[1], m_bitDepth);
        m_colourKey = 0xFF000000u | grey * 0x010101u;
        return true;
    }
    default: return true;
    }
}

} // namespace coreplayer
