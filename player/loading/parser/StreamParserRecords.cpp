// Bit fields and the records built from them. Every record empties the bit
// buffer first and ends by giving whole buffered bytes back, so byte reads may
// follow directly.
#include "player/loading/parser/StreamParser.h"

#include "render/bitmaps/core/RefCountedBuffer.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

namespace coreplayer {

// Loads the next four bytes with the first in the top bits, since fields are taken from the left.
// Bytes past the data count as zero, and underrun is set only when not even the first is there:
// with a length of 10, a refill at 8 takes two real bytes and two zeros quietly.
void StreamParser::refill()
{
    // The position advances by 4 even when nothing is there, so that byte
    // alignment after an underrun never moves back over bytes already read.
    if (bounded() && (m_position < 0 || m_position >= length())) {
        m_underrun = 1;
        m_bitBuffer = 0;
    } else {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            int64_t at = int64_t(m_position) + i;
            uint32_t byte = present(at, 1) ? data()[at] : 0;
            v = v << 8 | byte;
        }
        m_bitBuffer = v;
    }
    m_position += 4;
    m_bitCount = 32;
}

uint32_t StreamParser::getUBits(int n)
{
    // A field of no bits (a shape's index width of 0) reads 0 and takes nothing.
    if (n <= 0)
        return 0;
    if (n > 32)
        n = 32;
    if (m_bitCount >= n) {
        // Shifting a 32-bit value by 32 is undefined in C++, so a full-width field is handled
        // apart, here and below.
        uint32_t v = n == 32 ? m_bitBuffer : m_bitBuffer >> (32 - n);
        m_bitBuffer = n == 32 ? 0 : m_bitBuffer << n;
        m_bitCount -= n;
        return v;
    }
    int have = m_bitCount;
    // The field straddles two loads. With 3 bits left and 5 wanted, those 3 become the high part,
    // the top 2 of the new load the low part, and 30 bits remain.
    uint32_t high = have ? m_bitBuffer >> (32 - have) : 0;
    int need = n - have;
    refill();
    uint32_t low = m_bitBuffer >> (32 - need);
    m_bitBuffer = need == 32 ? 0 : m_bitBuffer << need;
    m_bitCount = 32 - need;
    return need == 32 ? low : (high << need) | low;
}

uint32_t StreamParser::getBits(int n) { return n <= 0 ? 0 : getUBits(n); }

int32_t StreamParser::getSBits(int n)
{
    if (n <= 0)
        return 0;
    uint32_t v = getUBits(n);
    // Copies the field's top bit into all higher bits. Five bits 11110 read as 30, bit 4 is set,
    // and the result is -2. A 32-bit field already has its sign in place.
    if (n < 32 && (v >> (n - 1)) & 1)
        v |= ~0u << n;
    return int32_t(v);
}

uint32_t StreamParser::getBool() { return getUBits(1); }

void StreamParser::rewindBufferedBytes()
{
    if (m_bitCount < 8)
        return;
    // Refills run ahead of the fields, so unused whole bytes go back. A rectangle with 11-bit
    // fields takes 5 + 44 = 49 bits from two refills; of the 15 left, one byte is returned, and
    // the position ends 7 bytes after the start. The odd 7 bits are padding that the next initBits
    // drops.
    m_position -= m_bitCount / 8;
    m_bitCount %= 8;
}

void StreamParser::getRect(render::SRECT& out)
{
    initBits();
    int n = int(getUBits(5));
    out.xmin = getSBits(n);
    out.xmax = getSBits(n);
    out.ymin = getSBits(n);
    out.ymax = getSBits(n);
    rewindBufferedBytes();
}

void StreamParser::getMatrix(render::MATRIX& out)
{
    initBits();
    int32_t scaleX = render::MATRIX::kOne;
    int32_t scaleY = render::MATRIX::kOne;
    if (getBool()) {
        int n = int(getUBits(5));
        scaleX = getSBits(n);
        scaleY = getSBits(n);
    }
    int32_t skew0 = 0;
    int32_t skew1 = 0;
    if (getBool()) {
        int n = int(getBits(5));
        skew0 = getSBits(n);
        skew1 = getSBits(n);
    }
    // Unlike scale and skew, the translation has no presence bit; a width of 0 stands for no
    // movement.
    int n = int(getUBits(5));
    out.tx = getSBits(n);
    out.ty = getSBits(n);
    out.fx = { scaleX, skew0, skew1, scaleY };
    out.type = render::MATRIX::kFixed;
    rewindBufferedBytes();
    // Tested after the rewind, when the position shows the bytes really used; before it, a
    // read-ahead near the end would look like an overrun.
    if (bounded() && m_position > length())
        m_underrun = 1;
}

void StreamParser::getMatrixChecked(render::MATRIX& out)
{
    if (!present(m_position, 1)) {
        m_underrun = 1;
        return;
    }
    // Read into a local, so that the caller's matrix stays unchanged when the record runs past the
    // end limit.
    render::MATRIX m;
    getMatrix(m);
    if (m_position > m_end) {
        m_underrun = 1;
        return;
    }
    out = m;
}

void StreamParser::getColorTransform(render::ColorTransform& out, bool withAlpha)
{
    initBits();
    uint32_t flags = getUBits(2);
    int n = int(getUBits(4));
    // Terms the record leaves out keep these values, as do the alpha terms when withAlpha is
    // false, even if the flags announce a group.
    render::ColorTransform::Terms t { 256, 0, 256, 0, 256, 0, 256, 0 };
    if (flags & 1) {
        t.rMul = int16_t(getSBits(n));
        t.gMul = int16_t(getSBits(n));
        t.bMul = int16_t(getSBits(n));
        if (withAlpha)
            t.aMul = int16_t(getSBits(n));
    }
    if (flags & 2) {
        t.rAdd = int16_t(getSBits(n));
        t.gAdd = int16_t(getSBits(n));
        t.bAdd = int16_t(getSBits(n));
        if (withAlpha)
            t.aAdd = int16_t(getSBits(n));
    }
    out.kind = int32_t(flags);
    out.terms = t;
    rewindBufferedBytes();
}

void StreamParser::getColorTransformChecked(render::ColorTransform& out, bool withAlpha)
{
    if (!present(m_position, 1)) {
        m_underrun = 1;
        return;
    }
    render::ColorTransform ct;
    getColorTransform(ct, withAlpha);
    // Both limits count: the data may end before the tag does, or the tag before the data. Either
    // way the caller's transform is left as it was.
    if ((bounded() && m_position > length()) || m_position > m_end) {
        m_underrun = 1;
        return;
    }
    out = ct;
}

void StreamParser::readColorRecord(ColorRecord& out, bool withAlpha)
{
    // Each call advances the position, so the statements must stay in stream order, which differs
    // from the field order of the struct.
    out.red = getByte();
    out.green = getByte();
    out.blue = getByte();
    out.alpha = withAlpha ? getByte() : 255;
}

void StreamParser::readRGBA(SRGB& out, bool withAlpha) { out.value = readShapeColor(withAlpha); }

uint32_t StreamParser::readShapeColor(bool withAlpha)
{
    uint32_t red = getByte();
    uint32_t green = getByte();
    uint32_t blue = getByte();
    uint32_t alpha = withAlpha ? getByte() : 0xff;
    // Bytes 11, 22, 33 (hex) without alpha give 0xFF112233.
    return alpha << 24 | red << 16 | green << 8 | blue;
}

} // namespace coreplayer
