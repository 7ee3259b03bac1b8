/*
 * Turns a matrix kind and a range into integer tables, so that a pixel is converted with lookups
 * and additions alone. The red and blue luma weights determine everything: makeYuvTable derives
 * the green weight and the four chroma gains from them. YuvConverter remembers the last kind and
 * range and calls makeYuvTable only when one of them changes.
 */
#include "render/bitmaps/core/YuvMatrix.h"

#include <cmath>

namespace render {

namespace {

struct LumaWeights {
    double red;
    double blue;
};

LumaWeights weightsOf(YuvMatrixKind kind)
{
    switch (kind) {
    case YuvMatrixKind::Bt709: return { 0.2126, 0.0722 };
    case YuvMatrixKind::Smpte240M: return { 0.212, 0.087 };
    case YuvMatrixKind::Fcc: return { 0.3, 0.11 };
    case YuvMatrixKind::Bt601: break;
    }
    return { 0.299, 0.114 };
}

int32_t fixed(double v) { return int32_t(std::lround(v * 256.0)); }

} // namespace

void makeYuvTable(YuvMatrixKind kind, bool fullRange, YuvTable& table)
{
    LumaWeights w = weightsOf(kind);
    double green = 1.0 - w.red - w.blue;
    double lumaScale = fullRange ? 1.0 : 255.0 / 219.0;
    double chromaScale = fullRange ? 1.0 : 255.0 / 224.0;
    int32_t lumaOffset = fullRange ? 0 : 16;
    // Full-range BT.601 gives gains of 1.402 for red and 1.772 for blue; video range stretches
    // them by 255/224 to about 1.596 and 2.017.
    double redV = 2.0 * (1.0 - w.red) * chromaScale;
    double blueU = 2.0 * (1.0 - w.blue) * chromaScale;
    double greenU = -2.0 * (1.0 - w.blue) * w.blue / green * chromaScale;
    double greenV = -2.0 * (1.0 - w.red) * w.red / green * chromaScale;
    for (int32_t i = 0; i < 256; ++i) {
        // The +128 rounds the final shift by 8.
        table.luma[i] = fixed(lumaScale * (i - lumaOffset)) + 128;
        table.redV[i] = fixed(redV * (i - 128));
        table.greenU[i] = fixed(greenU * (i - 128));
        table.greenV[i] = fixed(greenV * (i - 128));
        table.blueU[i] = fixed(blueU * (i - 128));
    }
}

YuvMatrixKind yuvMatrixKindForCoefficient(float coefficient, bool videoRange)
{
    // The values compared against are full-range blue gains, 2 * (1 - blue weight): 2 * (1 -
    // 0.0722) = 1.8556. Fcc is never returned; its gain of 1.78 ends up as Bt601.
    double c = videoRange ? coefficient * 0.8784314 : coefficient;
    if (std::fabs(c - 1.8556) < 0.0001)
        return YuvMatrixKind::Bt709;
    if (std::fabs(c - 1.826) < 0.0001)
        return YuvMatrixKind::Smpte240M;
    return YuvMatrixKind::Bt601;
}

bool YuvConverter::update(YuvMatrixKind kind, bool fullRange)
{
    // m_built makes the first call fill the table even when the arguments equal the members'
    // initial values.
    if (m_built && kind == m_kind && fullRange == m_fullRange)
        return false;
    m_kind = kind;
    m_fullRange = fullRange;
    m_built = true;
    makeYuvTable(kind, fullRange, m_table);
    return true;
}

} // namespace render
