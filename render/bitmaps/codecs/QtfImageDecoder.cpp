#include "render/bitmaps/codecs/QtfImageDecoder.h"

#include "render/bitmaps/core/SBitmapCore.h"

#include <cstring>
#include <utility>

namespace render {

namespace {

// Cube faces in the cross, in cells of the level's width.
constexpr int32_t kFaceCell[6][2] = { { 0, 1 }, { 2, 1 }, { 1, 2 }, { 1, 0 }, { 3, 1 }, { 1, 1 } };

} // namespace

QtfImageDecoder::QtfImageDecoder(const uint8_t* data, uint32_t length, SBitmapCore* target, int32_t contentVersion)
    : m_target(target)
    , m_parser(data, length, contentVersion, true)
{
    m_parsed = m_parser.parse(QtfTextureDecoder::kPixelsAnyFamily) == 1;
}

int QtfImageDecoder::readHeader(bool* alphaProvisional)
{
    if (!m_parsed)
        return 0;
    // The picture's size: the mip levels below the first take half its height again.
    m_hasAlpha = false;
    m_width = m_parser.width();
    m_height = int32_t(uint32_t(m_parser.height()) + uint32_t(m_parser.height()) / 2);
    // The encodings placed side by side widen it by format.
    switch (m_parser.format()) {
    case 1: m_hasAlpha = true; break;
    case 2:
    case 3: m_width *= 3; break;
    case 4:
    case 5:
        m_width *= 3;
        m_hasAlpha = true;
        break;
    default: break;
    }
    // A cube map lays out its six faces on a 4 x 3 grid.
    if (m_parser.isCubeMap()) {
        m_width *= 4;
        m_height *= 3;
    }
    if (alphaProvisional)
        *alphaProvisional = true;
    return 1;
}

int32_t QtfImageDecoder::placeEncoding(uint8_t* bits, int32_t stride, int32_t x)
{
    bool cube = m_parser.isCubeMap();
    int32_t w0 = QtfTextureDecoder::levelSide(m_parser.width(), 0);
    int32_t h0 = QtfTextureDecoder::levelSide(m_parser.height(), 0);
    int32_t belowLevel0 = cube ? h0 * 3 : h0;
    int32_t along = 0;   // widths of levels 1 ... j - 1
    for (int32_t level = 0; level < m_parser.levelCount(); ++level) {
        int32_t w = QtfTextureDecoder::levelSide(m_parser.width(), level);
        int32_t h = QtfTextureDecoder::levelSide(m_parser.height(), level);
        int32_t left = level == 0 ? x : x + along;
        int32_t top = level == 0 ? 0 : belowLevel0;
        if (level >= 1)
            along += cube ? 4 * w : w;
        if (m_parser.levelSkipped(level))
            continue;
        for (int32_t face = 0; face < m_parser.faces(); ++face) {
            const uint8_t* source = m_parser.levelData(level, face);
            int32_t fx = left + (cube ? kFaceCell[face][0] * w : 0);
            int32_t fy = top + (cube ? kFaceCell[face][1] * w : 0);
            for (int32_t row = 0; source && row < h; ++row) {
                if (fy + row >= m_height || fx + w > m_width)
                    break;
                uint8_t* to = bits + int64_t(fy + row) * stride + int64_t(fx) * 4;
                const uint8_t* from = source + int64_t(row) * w * 4;
                memcpy(to, from, size_t(w) * 4);
                // The image formats' pixels are red, green, blue, alpha bytes.
                if (m_parser.format() <= 1)
                    for (int32_t i = 0; i < w; ++i)
                        std::swap(to[4 * i], to[4 * i + 2]);
            }
        }
    }
    return cube ? 4 * w0 : w0;
}

int QtfImageDecoder::decode()
{
    if (!m_target || !m_parsed)
        return 0;
    m_target->setup(kBitmap32, m_width, m_height, nullptr, false, false);
    m_target->setHasAlpha(m_hasAlpha);
    m_target->lockBits(true);
    uint8_t* bits = m_target->getBits();
    if (!bits) {
        m_target->unlockBits();
        return 0;
    }
    // Cleared to transparent black, or opaque white without alpha.
    int32_t stride = m_target->rowBytes();
    memset(bits, m_hasAlpha ? 0x00 : 0xff, size_t(int64_t(stride) * m_height));
    // Each encoding the format holds, placed left to right.
    int32_t format = m_parser.format();
    int ok = 1;
    if (format >= 2 && format <= 5) {
        int32_t x = 0;
        for (int32_t e = 0; e < 3 && ok; ++e) {
            ok = m_parser.parse(QtfTextureDecoder::kPixelsDxt + e);
            if (ok)
                x += placeEncoding(bits, stride, x);
        }
    } else if (format <= 1) {
        placeEncoding(bits, stride, 0);
    }
    m_target->unlockBits();
    return ok;
}

} // namespace render
