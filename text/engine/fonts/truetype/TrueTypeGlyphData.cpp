/*
 * Turns maxp, loca, glyf and cvt bytes into checked values. TrueTypeGlyphTables finds a glyph
 * through two neighbouring loca entries and hands its bytes out as a GlyphFragment, taken from a
 * memory block, the client's callbacks or a mapping of the table. readGlyphHeader leaves the
 * fragment's position just past the 10-byte header, where readSimpleGlyph or readComponent carries
 * on. That position is the shared cursor, and the small readers do not check it, so take() must
 * cover their bytes first. A fragment read with success has to go back through release().
 */
#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/Tag.h"

#include <algorithm>
#include <cstring>

namespace fontengine {

namespace {

using namespace ttcodes;

constexpr uint32_t makeLocaTag() { return makeTag("loca"); }
constexpr uint32_t makeGlyfTag() { return makeTag("glyf"); }

// Comparing the remaining bytes avoids a sum that could overflow. With the position at 12 and the
// end at 10 the subtraction wraps to a huge number, which the second test refuses.
bool take(GlyphFragment& f, uint32_t n) { return f.end - f.position >= n && f.position <= f.end; }

uint32_t u8(GlyphFragment& f) { return f.bytes[f.position++]; }
uint32_t u16(GlyphFragment& f)
{
    uint32_t v = uint32_t(f.bytes[f.position]) << 8 | f.bytes[f.position + 1];
    f.position += 2;
    return v;
}
int32_t s16(GlyphFragment& f) { return int16_t(u16(f)); }

} // namespace

bool readMaxp(uint32_t* error, FontTableReader* maxp, MaxpLimits& out)
{
    if (!maxp) {
        setEngineError(error, errors::kMaxpMissing);
        return false;
    }
    uint32_t local = 0;
    // The table must be exactly 32 bytes: the version's 4 and fourteen fields of 2. That length
    // also covers the reads in the loop below.
    if (maxp->length() != 32 || maxp->readU32(&local, 0) != 0x00010000 || local) {
        setEngineError(error, errors::kMaxpMalformed);
        return false;
    }
    out.version = 0x00010000;
    // The order is that of the table: field i is read at 4 + 2 * i, from numGlyphs at 4 to
    // maxComponentDepth at 30.
    uint16_t* fields[] = {&out.numGlyphs, &out.maxPoints, &out.maxContours, &out.maxCompositePoints,
                          &out.maxCompositeContours, &out.maxZones, &out.maxTwilightPoints, &out.maxStorage,
                          &out.maxFunctionDefs, &out.maxInstructionDefs, &out.maxStackElements,
                          &out.maxSizeOfInstructions, &out.maxComponentElements, &out.maxComponentDepth};
    for (uint32_t i = 0; i < 14; ++i)
        *fields[i] = maxp->readU16(&local, 4 + 2 * i);
    return true;
}

// Gives entry i as a byte offset into glyf. Short entries store half the offset, so a stored 100
// means byte 200. A glyph's end is the entry after its own, so i may equal the glyph count.
uint32_t TrueTypeGlyphTables::locaEntry(uint32_t* error, uint32_t i)
{
    if (!m_useFragments)
        return m_longLoca ? m_loca->readU32(error, 4 * i) : uint32_t(m_loca->readU16(error, 2 * i)) * 2;
    uint32_t size = m_longLoca ? 4 : 2;
    uint64_t at = uint64_t(i) * size;
    // In 32 bits a long entry at index 0x40000000 would wrap to byte 0 and pass.
    if (at + size > m_locaLength) {
        *error = kNoBytes;
        return 0;
    }
    const uint8_t* p
        = m_locaBytes ? m_locaBytes + at : m_fragments.get(makeLocaTag(), uint32_t(at), size, m_fragments.client);
    if (!p) {
        *error = kNoBytes;
        return 0;
    }
    uint32_t v = m_longLoca ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                            : (uint32_t(p[0]) << 8 | p[1]) * 2;
    // Only bytes from the callback are given back, and only after the value is decoded from them.
    if (!m_locaBytes)
        m_fragments.release(p, m_fragments.client);
    return v;
}

uint32_t TrueTypeGlyphTables::glyfLength()
{
    if (m_useFragments)
        return m_glyfLength;
    return m_glyf ? uint32_t(std::max(m_glyf->length(), 0)) : 0;
}

int32_t TrueTypeGlyphTables::locateGlyph(uint32_t glyph, uint32_t* offsetOut, uint32_t* lengthOut)
{
    *offsetOut = *lengthOut = 0;
    if (!hasLoca())
        return kMissingTable;
    uint32_t error = 0;
    uint32_t offset = locaEntry(&error, glyph);
    uint32_t next = locaEntry(&error, glyph + 1);
    if (error)
        return kNoBytes;
    uint32_t glyfLength = this->glyfLength();
    int64_t length = int64_t(next) - offset;
    if (m_longLoca) {
        // Decreasing entries: the distance to the next larger one.
        if (next < offset) {
            bool found = false;
            uint32_t last = next;
            // The scan includes the glyph count itself, as loca has one entry more than there are
            // glyphs. With offset 500, next 200 and then 300 and 640, the length is 140.
            for (uint32_t i = glyph + 2; i <= m_glyphCount; ++i) {
                uint32_t entryError = 0;
                uint32_t e = locaEntry(&entryError, i);
                if (entryError)
                    break;
                last = e;
                if (e > offset) {
                    length = int64_t(e) - offset;
                    found = true;
                    break;
                }
            }
            // With no larger entry the glyph runs to the end of glyf, unless the last entry read
            // equals its own offset, which makes it empty.
            if (!found)
                length = last == offset ? 0 : offset < glyfLength ? int64_t(glyfLength) - offset : 0;
        }
        // Lengths from a long table are cut to glyf: offset 900 and length 200 in a table of 1000
        // bytes leave 100.
        if (offset >= glyfLength)
            length = 0;
        else if (int64_t(offset) + length > glyfLength)
            length = int64_t(glyfLength) - offset;
    }
    *offsetOut = offset;
    // A short table's decreasing entries keep their negative length, which
    // the header refuses as shorter than itself.
    *lengthOut = uint32_t(int32_t(length));
    return 0;
}

// Fetches the glyph's bytes and reads its header. Failures after the fetch release the fragment
// here, so the caller owns it only when 0 comes back.
int32_t TrueTypeGlyphTables::readGlyphHeader(uint32_t glyph, GlyphFragment& fragment, GlyphHeader& header)
{
    header = GlyphHeader{};
    fragment = GlyphFragment{};
    uint32_t offset = 0, length = 0;
    if (int32_t code = locateGlyph(glyph, &offset, &length))
        return code;
    // 1.
    if (length == 0) {
        header.kind = GlyphKind::Empty;
        // One contour, to match the single-point contour readSimpleGlyph makes up for such a
        // glyph.
        header.contours = 1;
        return 0;
    }
    // 2.
    if (int32_t(length) < 10)
        return kPastFragment;
    if (!hasGlyf())
        return kMissingTable;
    if (m_glyfBytes) {
        // What a fragment of the table would hand out: nothing past its end.
        if (uint64_t(offset) + length > m_glyfLength)
            return kNoBytes;
        fragment.bytes = m_glyfBytes + offset;
    } else if (m_useFragments) {
        fragment.bytes = m_fragments.get(makeGlyfTag(), offset, length, m_fragments.client);
        if (!fragment.bytes)
            return kNoBytes;
        fragment.fromCallback = true;
    } else {
        uint32_t error = 0;
        fragment.mapping.offset = offset;
        fragment.mapping.length = int32_t(length);
        m_glyf->map(&error, fragment.mapping);
        // A mapping shorter than asked is refused too, since the fragment's end is set to the full
        // length and later checks trust it.
        if (error || !fragment.mapping.pointer || uint32_t(fragment.mapping.length) != length) {
            release(fragment);
            return kNoBytes;
        }
        fragment.bytes = fragment.mapping.pointer;
    }
    fragment.end = length;
    // 3.
    int32_t contours = s16(fragment);
    if (contours < -1) {
        release(fragment);
        return kBadContourCount;
    }
    if (contours == -1) {
        header.kind = GlyphKind::Composite;
        header.contours = 0;
    } else if (contours == 0 && length == 10) {
        header.kind = GlyphKind::Empty;
        header.contours = 1;
    } else {
        header.kind = GlyphKind::Simple;
        header.contours = contours;
    }
    // 4.
    header.xMin = s16(fragment);
    header.yMin = s16(fragment);
    header.xMax = s16(fragment);
    header.yMax = s16(fragment);
    if (header.xMin > header.xMax || header.yMin > header.yMax) {
        release(fragment);
        return kBadBox;
    }
    return 0;
}

// Gives the bytes back the way they came: to the callback, or by unmapping. Bytes inside the
// memory block belong to neither, so only the pointer is dropped. Instruction pointers taken from
// the fragment must not be used after this.
void TrueTypeGlyphTables::release(GlyphFragment& fragment)
{
    if (fragment.fromCallback && fragment.bytes)
        m_fragments.release(fragment.bytes, m_fragments.client);
    fragment.fromCallback = false;
    if (fragment.mapping.handle && m_glyf)
        m_glyf->unmap(fragment.mapping);
    fragment.bytes = nullptr;
    fragment.position = fragment.end = 0;
}

namespace {

// A flag's step on one axis, indexed by its short bit (1) and its same bit
// (2): the bytes it takes, where it reads its two bytes from its place (the
// byte before it when it takes none, so that no read passes the values'
// end), and what its delta takes of the long value and of the first byte
// (added or taken away).
struct CoordinateStep {
    uint32_t bytes, first, second;
    int32_t ofLong, ofByte;
};
// In index order: a two-byte signed delta, a byte taken away, no bytes and no change, a byte
// added. A byte of 5 thus gives -5 at index 1 and +5 at index 3.
constexpr CoordinateStep kCoordinateSteps[4]
    = {{2, 0, 1, 1, 0}, {1, 0, 0, 0, -1}, {0, uint32_t(-1), uint32_t(-1), 0, 0}, {1, 0, 0, 0, 1}};

// Every point's step on one axis by the six low bits of its flag, so that a
// point looks its step up with one mask.
struct AxisSteps {
    CoordinateStep of[64];
};
constexpr AxisSteps axisSteps(uint32_t shortBit, uint32_t sameBit)
{
    AxisSteps steps{};
    for (uint32_t flag = 0; flag < 64; ++flag)
        steps.of[flag] = kCoordinateSteps[((flag & shortBit) ? 1 : 0) | ((flag & sameBit) ? 2 : 0)];
    return steps;
}
constexpr AxisSteps kXSteps = axisSteps(2, 16);
constexpr AxisSteps kYSteps = axisSteps(4, 32);

// One axis from 'at' (past the glyph's header, so never 0) when the bytes
// are known to hold the coordinates: every point reads two bytes and its
// flag picks what they add, so no branch depends on the font's data. The
// last axis read leaves each flag's on-curve bit alone.
template<bool LastAxis>
uint32_t readCoordinates(const uint8_t* bytes, uint32_t at, uint8_t* flags, uint32_t points, const AxisSteps& steps,
                         int32_t* values)
{
    int16_t value = 0;
    for (uint32_t i = 0; i < points; ++i) {
        const uint8_t flag = flags[i];
        // The first pass must leave the flags whole, because the second still needs its own short
        // and same bits.
        if (LastAxis)
            flags[i] = flag & 1;
        const CoordinateStep& step = steps.of[flag & 63];
        const int32_t first = bytes[at + step.first];
        // For a long delta the bytes 0xFF 0x38 make -200. In the other cases this is multiplied by
        // 0.
        const int32_t whole = int16_t(uint16_t(first << 8 | bytes[at + step.second]));
        value = int16_t(value + whole * step.ofLong + first * step.ofByte);
        at += step.bytes;
        values[i] = value;
    }
    return at;
}

} // namespace

// Expects the position where readGlyphHeader left it. The two totals grow from call to call, so
// the components of one composite are counted together when the caller passes the same pair.
int32_t readSimpleGlyph(GlyphFragment& f, const GlyphHeader& header, const MaxpLimits& maxp, SimpleGlyphOut& out,
                        uint32_t* pointTotal, uint32_t* contourTotal)
{
    out.points = 0;
    out.contours = 0;
    out.instructions = nullptr;
    out.instructionLength = 0;
    if (header.kind != GlyphKind::Simple) {
        if (out.pointCapacity < 1 || out.contourCapacity < 1)
            return kBadPoints;
        // Empty and composite glyphs get one on-curve point at the origin and a contour from 0 to
        // 0, while the point count stays 0.
        out.onCurve[0] = 1;
        out.xs[0] = out.ys[0] = 0;
        out.starts[0] = out.ends[0] = 0;
        out.contours = 1;
        return 0;
    }
    // 1.
    uint32_t contours = uint32_t(header.contours);
    if (contours < 1 || contours > maxp.maxContours || contours > out.contourCapacity)
        return kBadContours;
    // Two bytes for each contour end, and two more for the instruction length that is read after
    // them without a check of its own.
    if (!take(f, 2 * contours + 2))
        return kPastFragment;
    // 2.
    *contourTotal += contours;
    if (*contourTotal > std::max(maxp.maxContours, maxp.maxCompositeContours))
        return kBadContours;
    // 3.
    int32_t previous = -1;
    for (uint32_t c = 0; c < contours; ++c) {
        int32_t end = int32_t(u16(f));
        // Ends must rise strictly, so no contour is empty: 3 after 3 is refused. Starting from -1
        // lets the first end be 0.
        if (end <= previous || (c > 0 && previous >= int32_t(maxp.maxPoints)))
            return kBadPoints;
        out.starts[c] = previous + 1;
        out.ends[c] = end;
        previous = end;
    }
    uint32_t points = uint32_t(previous) + 1;
    if (points > maxp.maxPoints || points > out.pointCapacity)
        return kBadPoints;
    // 4.
    *pointTotal += points;
    if (*pointTotal > std::max(maxp.maxPoints, maxp.maxCompositePoints))
        return kBadPoints;
    out.instructionLength = u16(f);
    if (!take(f, out.instructionLength))
        return kPastFragment;
    // Not copied: the pointer leads into the fragment and lives as long as its bytes.
    out.instructions = f.bytes + f.position;
    f.position += out.instructionLength;
    // 5. Flags with repeats. The reads below keep the position in a local:
    // their stores could otherwise be taken to change the fragment.
    uint8_t* flags = out.onCurve;
    const uint8_t* bytes = f.bytes;
    const uint32_t end = f.end;
    uint32_t at = f.position;
    if (at > end)
        return kPastFragment;
    // The coordinates' length, counted a run of flags at a time.
    uint32_t coordinateBytes = 0;
    for (uint32_t i = 0; i < points;) {
        if (at == end)
            return kPastFragment;
        const uint8_t flag = bytes[at++];
        flags[i++] = flag;
        uint32_t run = 1;
        if (flag & 8) {
            if (at == end)
                return kPastFragment;
            const uint32_t repeat = bytes[at++];
            if (repeat > points - i)
                return kBadPoints;  // a repeat left over past the last point
            std::memset(flags + i, flag, repeat);
            i += repeat;
            run += repeat;
        }
        // A flag repeated 3 times covers 4 points; with a short x and a long y they need 4 * (1 +
        // 2) = 12 bytes.
        coordinateBytes += run * (kXSteps.of[flag & 63].bytes + kYSteps.of[flag & 63].bytes);
    }
    // 6. Coordinates, running in 16 bits: a short delta takes one byte, a
    // repeated value none, a long delta two.
    if (end - at < coordinateBytes)
        return kPastFragment;
    // The length was checked once for both axes, so neither pass tests the end. The x values come
    // first in the data, and the position this pass returns is where the y values begin.
    at = readCoordinates<false>(bytes, at, flags, points, kXSteps, out.xs);
    // 7. The flags keep their on-curve bits.
    at = readCoordinates<true>(bytes, at, flags, points, kYSteps, out.ys);
    f.position = at;
    out.points = points;
    out.contours = contours;
    return 0;
}

// Reads one component and leaves the position at the next, so the caller repeats it until 'last'
// is set. Instructions, if flagged, follow the final record and are read by
// readCompositeInstructions.
int32_t readComponent(GlyphFragment& f, ComponentRecord& out)
{
    out = ComponentRecord{};
    if (!take(f, 4))
        return kPastFragment;
    out.flags = uint16_t(u16(f));
    out.glyph = uint16_t(u16(f));
    uint16_t flags = out.flags;
    out.offsets = flags & 0x0002;
    if (flags & 0x0001) {
        if (!take(f, 4))
            return kPastFragment;
        out.arg1 = out.offsets ? s16(f) : int32_t(u16(f));
        out.arg2 = out.offsets ? s16(f) : int32_t(u16(f));
    } else {
        if (!take(f, 2))
            return kPastFragment;
        // The same byte 0xFE is -2 as an offset but 254 as a point number.
        out.arg1 = out.offsets ? int32_t(int8_t(u8(f))) : int32_t(u8(f));
        out.arg2 = out.offsets ? int32_t(int8_t(u8(f))) : int32_t(u8(f));
    }
    out.roundToGrid = flags & 0x0004;
    out.useMyMetrics = flags & 0x0200;
    out.hasInstructions = flags & 0x0100;
    // UNSCALED_COMPONENT_OFFSET wins over SCALED_COMPONENT_OFFSET.
    out.scaledOffsets = (flags & 0x0800) && !(flags & 0x1000);
    // From 2.14 to 16.16: 1.0 is 0x4000 in the font and 0x10000 here.
    auto twoDotFourteen = [&]() { return s16(f) * 4; };
    // The three matrix forms exclude each other, and the fullest flagged one wins. They take 8, 4
    // or 2 bytes, so a wrong choice would put the next component out of step.
    if (flags & 0x0080) {
        if (!take(f, 8))
            return kPastFragment;
        out.hasMatrix = true;
        out.xx = twoDotFourteen();
        out.xy = twoDotFourteen();
        out.yx = twoDotFourteen();
        out.yy = twoDotFourteen();
    } else if (flags & 0x0040) {
        if (!take(f, 4))
            return kPastFragment;
        out.hasMatrix = true;
        out.xx = twoDotFourteen();
        out.yy = twoDotFourteen();
    } else if (flags & 0x0008) {
        if (!take(f, 2))
            return kPastFragment;
        out.hasMatrix = true;
        out.xx = out.yy = twoDotFourteen();
    }
    out.last = !(flags & 0x0020);
    return 0;
}

// Both results stay zero on failure, and the pointer leads into the fragment.
int32_t readCompositeInstructions(GlyphFragment& f, const uint8_t** instructions, uint32_t* length)
{
    *instructions = nullptr;
    *length = 0;
    if (!take(f, 2))
        return kPastFragment;
    uint32_t n = u16(f);
    if (!take(f, n))
        return kPastFragment;
    *instructions = f.bytes + f.position;
    *length = n;
    f.position += n;
    return 0;
}

int32_t readCvt(FontTableReader* cvt, int32_t* values, uint32_t capacity, uint32_t* count)
{
    *count = 0;
    // A font without a cvt table is no error and simply has 0 values.
    if (!cvt)
        return 0;
    int32_t length = cvt->length();
    if (length < 0)
        return kNoBytes;
    // An odd last byte is dropped, so 7 bytes give 3 values, and values beyond the capacity are
    // left unread.
    uint32_t n = std::min(uint32_t(length) / 2, capacity);
    uint32_t error = 0;
    for (uint32_t i = 0; i < n; ++i)
        values[i] = cvt->readS16(&error, 2 * i);
    // Some values may already be written by now; the count stays 0, so they do not count.
    if (error)
        return kNoBytes;
    *count = n;
    return 0;
}

} // namespace fontengine
