/*
 * Packs rectangles, matrices, colour transforms and colours into the record layouts of SWF. The
 * bit-packed writers find one signed width that fits the values of a group, write that width, then
 * write each value with it. They finish with a flush, so what the caller writes next starts on a
 * byte boundary.
 */
#include "tools/qvx/RecordEncoding.h"

#include <algorithm>

namespace qvx {

void writeRect(BitWriter& w, const Rect& r)
{
    bool zero = !r.xmin && !r.xmax && !r.ymin && !r.ymax;
    // minBits can widen the fields but never narrow them; an all-zero rectangle with minBits 0
    // gets width 0.
    int n = std::max(r.minBits, zero ? 0 : BitWriter::signedBits({ r.xmin, r.xmax, r.ymin, r.ymax }));
    w.ubits(uint32_t(n), 5);
    for (int32_t v : { r.xmin, r.xmax, r.ymin, r.ymax })
        w.sbits(v, n);
    w.flush();
}

void writeMatrix(BitWriter& w, const Matrix& m)
{
    // 0x10000 is 1.0 in 16.16, so an identity matrix without translation is two clear flags and a
    // zero width, 7 bits before the flush.
    bool scaled = m.a != 0x10000 || m.d != 0x10000;
    w.ubits(scaled, 1);
    if (scaled) {
        int n = BitWriter::signedBits({ m.a, m.d });
        w.ubits(uint32_t(n), 5);
        w.sbits(m.a, n);
        w.sbits(m.d, n);
    }
    bool rotated = m.b != 0 || m.c != 0;
    w.ubits(rotated, 1);
    if (rotated) {
        int n = BitWriter::signedBits({ m.b, m.c });
        w.ubits(uint32_t(n), 5);
        w.sbits(m.b, n);
        w.sbits(m.c, n);
    }
    int n = m.tx || m.ty ? BitWriter::signedBits({ m.tx, m.ty }) : 0;
    w.ubits(uint32_t(n), 5);
    w.sbits(m.tx, n);
    w.sbits(m.ty, n);
    w.flush();
}

void writeColorTransform(BitWriter& w, const ColorTransform& ct, bool withAlpha)
{
    int channels = withAlpha ? 4 : 3;
    bool hasMul = false;
    bool hasAdd = false;
    int n = 1;
    for (int i = 0; i < channels; ++i) {
        hasMul |= ct.mul[i] != 256;
        hasAdd |= ct.add[i] != 0;
    }
    for (int i = 0; i < channels; ++i) {
        if (hasMul)
            n = std::max(n, BitWriter::signedBits({ ct.mul[i] }));
        if (hasAdd)
            n = std::max(n, BitWriter::signedBits({ ct.add[i] }));
    }
    // The width field below has 4 bits, so 15 is the largest width it can state.
    n = std::min(n, 15);
    // Read back as a 2-bit field: bit 1 add terms, bit 0 multiply terms.
    w.ubits(uint32_t(hasAdd) << 1 | uint32_t(hasMul), 2);
    w.ubits(uint32_t(n), 4);
    if (hasMul) {
        for (int i = 0; i < channels; ++i)
            w.sbits(ct.mul[i], n);
    }
    if (hasAdd) {
        for (int i = 0; i < channels; ++i)
            w.sbits(ct.add[i], n);
    }
    w.flush();
}

void writeColour(BitWriter& w, const Rgba& c, bool withAlpha)
{
    w.u8(c.r);
    w.u8(c.g);
    w.u8(c.b);
    if (withAlpha)
        w.u8(c.a);
}

} // namespace qvx
