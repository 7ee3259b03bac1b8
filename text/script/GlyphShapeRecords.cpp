/*
 * Walks an outline word by word, turns its points into rotated twips and packs them as big-endian
 * bit fields into a byte vector. The writer's constructor emits the header, after which each move,
 * line or curve adds one record relative to a shared pen position. A contour has to be opened by a
 * move before edges are accepted, and a move first closes the contour before it. The end record
 * comes only after the last contour has been closed, and a failure at any step leaves a partial
 * vector behind.
 */
#include "text/script/GlyphShapeRecords.h"

namespace coreplayer::textengine {

namespace {

// Edge deltas have a 4-bit width field: at most 17 bits.
constexpr int kMaxEdgeBits = 17;
constexpr uint32_t kMoveFlag = 0x01;
constexpr uint32_t kFill0Flag = 0x02;

class RecordBits {
public:
    explicit RecordBits(std::vector<uint8_t>& out) : m_out(out) { }

    void put(uint32_t value, int bits)
    {
        // Bits go out from the highest down, filling each byte from its top. A new byte is added
        // only when a bit is about to be written, so the final byte is padded with zeros.
        for (int i = bits - 1; i >= 0; --i) {
            if (m_used == 0)
                m_out.push_back(0);
            if ((value >> i) & 1)
                m_out.back() = uint8_t(m_out.back() | (0x80 >> m_used));
            m_used = (m_used + 1) & 7;
        }
    }
    void putSigned(int32_t value, int bits) { put(uint32_t(value) & ((bits < 32 ? (1u << bits) : 0u) - 1u), bits); }

private:
    std::vector<uint8_t>& m_out;
    int m_used = 0;
};

// The fewest bits that hold every value as a signed field (at least 2).
int signedBits(std::initializer_list<int32_t> values)
{
    int bits = 2;
    for (int32_t v : values) {
        // A negative v is measured as -v - 1, so -8 needs as many bits as 7. For 5 the loop stops
        // at n = 4: three value bits and the sign.
        const int64_t magnitude = v < 0 ? -int64_t(v) - 1 : int64_t(v);
        int n = 1;
        while ((magnitude >> (n - 1)) != 0)
            ++n;
        if (n > bits)
            bits = n;
    }
    return bits;
}

struct Twips {
    int32_t x, y;
};

// Turned as the line's offsets turn (those have y upwards; twips have y
// downwards).
Twips turned(Twips p, int32_t rotation)
{
    switch (rotation & 3) {
    case 1:
        return { p.y, -p.x };
    case 2:
        return { -p.x, -p.y };
    case 3:
        return { -p.y, p.x };
    default:
        return p;
    }
}

class GlyphShapeWriter {
public:
    explicit GlyphShapeWriter(std::vector<uint8_t>& out) : m_bits(out)
    {
        m_bits.put(1, 4);   // one fill index bit
        m_bits.put(0, 4);   // no line styles
    }

    bool move(Twips to)
    {
        // Must come before any bit of this record, because closing may write an edge of its own.
        if (!close())
            return false;
        const int bits = signedBits({ to.x, to.y });
        m_bits.put(0, 1);
        // The fill is selected only with the first move and stays in force for later contours, so
        // they carry no fill index.
        m_bits.put(m_filled ? kMoveFlag : kMoveFlag | kFill0Flag, 5);
        m_bits.put(uint32_t(bits), 5);
        m_bits.putSigned(to.x, bits);
        m_bits.putSigned(to.y, bits);
        if (!m_filled)
            m_bits.put(1, 1);
        m_filled = true;
        m_start = m_pen = to;
        m_open = true;
        return true;
    }
    bool line(Twips to)
    {
        if (!m_open)
            return false;
        const int32_t dx = to.x - m_pen.x, dy = to.y - m_pen.y;
        // A zero-length edge is dropped but counts as success, so closing a contour already back
        // at its start writes nothing.
        if (dx == 0 && dy == 0)
            return true;
        const int bits = signedBits({ dx, dy });
        if (bits > kMaxEdgeBits)
            return false;
        m_bits.put(0b11, 2);
        m_bits.put(uint32_t(bits - 2), 4);
        m_bits.put(1, 1);
        m_bits.putSigned(dx, bits);
        m_bits.putSigned(dy, bits);
        m_pen = to;
        return true;
    }
    bool curve(Twips control, Twips to)
    {
        if (!m_open)
            return false;
        const int32_t cx = control.x - m_pen.x, cy = control.y - m_pen.y;
        // The end point is stored relative to the control point, not to the pen. All four deltas
        // share one width.
        const int32_t ax = to.x - control.x, ay = to.y - control.y;
        const int bits = signedBits({ cx, cy, ax, ay });
        if (bits > kMaxEdgeBits)
            return false;
        m_bits.put(0b10, 2);
        m_bits.put(uint32_t(bits - 2), 4);
        m_bits.putSigned(cx, bits);
        m_bits.putSigned(cy, bits);
        m_bits.putSigned(ax, bits);
        m_bits.putSigned(ay, bits);
        m_pen = to;
        return true;
    }
    // Closes the open contour; the end record after the last.
    bool close()
    {
        // The closing line is drawn while m_open is still true, since line() refuses edges on a
        // closed contour.
        const bool ok = !m_open || line(m_start);
        m_open = false;
        return ok;
    }
    void end() { m_bits.put(0, 6); }
    bool any() const { return m_filled; }

private:
    RecordBits m_bits;
    Twips m_start {}, m_pen {};
    bool m_open = false;
    bool m_filled = false;
};

} // namespace

// Dropping the low 8 bits first keeps the product within 32 bits. 1.5 pixels is 0x18000: 384 * 20
// + 128 = 7808, and 7808 >> 8 gives 30 twips.
int32_t outlineTwips(int32_t fixedPixels) { return ((fixedPixels >> 8) * 20 + 128) >> 8; }

bool glyphShapeRecords(const uint32_t* words, uint32_t count, int32_t rotation, std::vector<uint8_t>& out)
{
    out.clear();
    GlyphShapeWriter writer(out);
    auto point = [&](uint32_t at) {
        return turned({ outlineTwips(int32_t(words[at])), outlineTwips(int32_t(words[at + 1])) }, rotation);
    };
    for (uint32_t i = 0; i < count;) {
        const uint32_t kind = words[i++];
        const uint32_t points = kind == 1 || kind == 2 ? 1 : kind == 3 ? 2 : 0;
        // An unknown kind has zero points and fails here, as does an entry whose coordinates run
        // past count.
        if (!points || i + points * 2 > count)
            return false;
        bool ok = true;
        if (kind == 1)
            ok = writer.move(point(i));
        else if (kind == 2)
            ok = writer.line(point(i));
        else
            ok = writer.curve(point(i), point(i + 2));
        if (!ok)
            return false;
        i += points * 2;
    }
    if (!writer.close() || !writer.any())
        return false;
    writer.end();
    return true;
}

} // namespace coreplayer::textengine
