/*
 * Serialises shape, glyph-outline and morph bodies, and wraps shape and morph bodies in their
 * tags. A caller collects records through the chained ShapeRecords calls, passes them with the
 * styles to a body function, and hands the resulting bytes to shapeTag or morphTag. Styles are
 * byte-aligned while records are a bit stream, so the writers flush wherever one gives way to the
 * other. The index widths written ahead of the records must be the ones used to write the indices,
 * which is why they travel together through the helpers.
 */
#include "tools/qvx/ShapeBodies.h"

#include "tools/qvx/RecordEncoding.h"

#include <algorithm>

namespace qvx {

namespace {

// A count of 254 takes one byte; 255 and up takes the escape byte 255 and then 16 bits. An
// extended value replaces n even when it is small, so the stated count may differ from the number
// of elements that follow.
void writeCount(BitWriter& w, size_t n, std::optional<uint16_t> extended)
{
    if (extended) {
        w.u8(255);
        w.u16(*extended);
    } else if (n >= 255) {
        w.u8(255);
        w.u16(uint32_t(n));
    } else {
        w.u8(uint32_t(n));
    }
}

void writeGradientHeader(BitWriter& w, const FillStyle& f)
{
    // Spread 1, interpolation 0 and two stops give 0x40 | 0x00 | 0x02 = 0x42.
    w.u8(uint32_t(f.spread & 3) << 6 | uint32_t(f.interpolation & 3) << 4 | uint32_t(f.stops.size() & 0x0f));
}

void writeLineStyle(BitWriter& w, const LineStyle& l, int version)
{
    w.u16(l.width);
    if (version < 4) {
        writeColour(w, l.colour, version >= 3);
        return;
    }
    // Bit 0x08 tells the reader whether a fill or a colour follows, so it is derived from l.fill
    // and the caller's own setting is dropped. Flags 0x28 without a fill become 0x20, which still
    // selects the miter limit below.
    uint16_t flags = uint16_t((l.flags & ~0x08u) | (l.fill ? 0x08u : 0u));
    w.u16(flags);
    if ((flags & 0x30) == 0x20)
        w.u16(l.miterLimit);
    if (l.fill)
        writeFillStyle(w, *l.fill, true);
    else
        writeColour(w, l.colour, true);
}

void writeStyleArrays(BitWriter& w, const StyleArrays& s, int version)
{
    writeCount(w, s.fills.size(), s.extendedFillCount);
    for (const FillStyle& f : s.fills)
        writeFillStyle(w, f, version >= 3);
    writeCount(w, s.lines.size(), s.extendedLineCount);
    for (const LineStyle& l : s.lines)
        writeLineStyle(w, l, version);
}

// Index 0 means no style and real styles count from 1, so the width has to hold n itself: three
// styles need 2 bits for 0..3.
int countBits(size_t n) { return BitWriter::unsignedBits(uint32_t(n)); }

// The widths are taken by value because a record with new styles replaces them for the records
// after it, without touching the caller's copies.
void writeRecords(BitWriter& w, const ShapeRecords& r, int version, int fillBits, int lineBits)
{
    for (const ShapeRecords::Record& rec : r.records) {
        if (rec.isEdge) {
            const ShapeRecords::Edge& e = rec.edge;
            w.ubits(1, 1);
            if (e.straight) {
                // The field stores the width less 2 in 4 bits, hence the floor of 2. An edge of
                // (100, 0) needs 8 signed bits and stores 6.
                int n = std::max(2, BitWriter::signedBits({ e.x, e.y }));
                w.ubits(1, 1);
                w.ubits(uint32_t(n - 2), 4);
                if (e.x && e.y) {
                    w.ubits(1, 1);
                    w.sbits(e.x, n);
                    w.sbits(e.y, n);
                } else {
                    w.ubits(0, 1);
                    // An axis-aligned edge sends a vertical flag and just one delta. The flag is
                    // set when x is 0, so a zero-length edge goes out as vertical with delta 0.
                    w.ubits(e.x == 0, 1);
                    w.sbits(e.x ? e.x : e.y, n);
                }
            } else {
                int n = std::max(2, BitWriter::signedBits({ e.x, e.y, e.x2, e.y2 }));
                w.ubits(0, 1);
                w.ubits(uint32_t(n - 2), 4);
                w.sbits(e.x, n);
                w.sbits(e.y, n);
                w.sbits(e.x2, n);
                w.sbits(e.y2, n);
            }
            continue;
        }
        const ShapeRecords::Change& c = rec.change;
        // The bit values mirror the reader's flag order, and the fields below must follow in the
        // order move, fill0, fill1, line, styles. A change with no field set would come out as six
        // zero bits, the same as the end record.
        uint32_t flags = (c.move ? 1u : 0u) | (c.fill0 ? 2u : 0u) | (c.fill1 ? 4u : 0u) | (c.line ? 8u : 0u)
            | (c.styles ? 16u : 0u);
        w.ubits(0, 1);
        w.ubits(flags, 5);
        if (c.move) {
            int n = BitWriter::signedBits({ c.move->first, c.move->second });
            w.ubits(uint32_t(n), 5);
            w.sbits(c.move->first, n);
            w.sbits(c.move->second, n);
        }
        if (c.fill0)
            w.ubits(*c.fill0, fillBits);
        if (c.fill1)
            w.ubits(*c.fill1, fillBits);
        if (c.line)
            w.ubits(*c.line, lineBits);
        if (c.styles) {
            // Style arrays start on a byte boundary, so the pending record bits are padded out
            // first.
            w.flush();
            writeStyleArrays(w, *c.styles, version);
            // The new widths come from the real array sizes, not from the extended counts or the
            // widths set on ShapeRecords. Indices in this same record were already written with
            // the old widths.
            fillBits = countBits(c.styles->fills.size());
            lineBits = countBits(c.styles->lines.size());
            w.ubits(uint32_t(fillBits), 4);
            w.ubits(uint32_t(lineBits), 4);
        }
    }
    // The end record: a zero type bit and five zero flags.
    w.ubits(0, 6);
    w.flush();
}

void writeEdgeList(BitWriter& w, const ShapeRecords& r, int version, size_t fills, size_t lines)
{
    int fillBits = r.fillBits.value_or(countBits(fills));
    int lineBits = r.lineBits.value_or(countBits(lines));
    w.ubits(uint32_t(fillBits), 4);
    w.ubits(uint32_t(lineBits), 4);
    writeRecords(w, r, version, fillBits, lineBits);
}

// Start and end values are interleaved field by field. The type, the gradient header and the
// bitmap id are taken from the start alone, so both fills must be of the same form.
void writeMorphFill(BitWriter& w, const MorphFillStyle& m)
{
    const FillStyle& s = m.start;
    const FillStyle& e = m.end;
    w.u8(s.type);
    if (s.type & 0x10) {
        writeMatrix(w, s.matrix);
        writeMatrix(w, e.matrix);
        writeGradientHeader(w, s);
        for (size_t i = 0; i < s.stops.size(); ++i) {
            // The header states the start's stop count, so a shorter end list is filled up with
            // the start's stops and surplus end stops are left out.
            const GradientStop& b = i < e.stops.size() ? e.stops[i] : s.stops[i];
            w.u8(s.stops[i].ratio);
            writeColour(w, s.stops[i].colour, true);
            w.u8(b.ratio);
            writeColour(w, b.colour, true);
        }
        if (s.type == 0x13) {
            w.u16(uint16_t(s.focal));
            w.u16(uint16_t(e.focal));
        }
    } else if (s.type & 0x40) {
        w.u16(s.bitmapId);
        writeMatrix(w, s.matrix);
        writeMatrix(w, e.matrix);
    } else {
        writeColour(w, s.colour, true);
        writeColour(w, e.colour, true);
    }
}

} // namespace

FillStyle FillStyle::gradient(uint8_t type, const Matrix& m, std::vector<GradientStop> stops, uint8_t spread)
{
    FillStyle f;
    f.type = type;
    f.matrix = m;
    f.stops = std::move(stops);
    f.spread = spread;
    return f;
}

FillStyle FillStyle::bitmap(uint16_t id, const Matrix& m, uint8_t type)
{
    FillStyle f;
    f.type = type;
    f.bitmapId = id;
    f.matrix = m;
    return f;
}

void writeFillStyle(BitWriter& w, const FillStyle& f, bool alpha)
{
    w.u8(f.type);
    // Bit 0x10 marks the gradient types 0x10, 0x12 and 0x13, and bit 0x40 the bitmap types; type 0
    // has neither and falls through to the colour.
    if (f.type & 0x10) {
        writeMatrix(w, f.matrix);
        writeGradientHeader(w, f);
        for (const GradientStop& s : f.stops) {
            w.u8(s.ratio);
            writeColour(w, s.colour, alpha);
        }
        if (f.type == 0x13)
            w.u16(uint16_t(f.focal));
    } else if (f.type & 0x40) {
        w.u16(f.bitmapId);
        writeMatrix(w, f.matrix);
    } else {
        writeColour(w, f.colour, alpha);
    }
}

ShapeRecords& ShapeRecords::change(Change c)
{
    add() = std::move(c);
    return *this;
}

// The returned reference points into the vector and is good only until the next record is
// appended. Each builder call appends its own record, so moveTo().fill1() makes two; change() puts
// several fields in one.
ShapeRecords::Change& ShapeRecords::add()
{
    records.push_back({});
    return records.back().change;
}

ShapeRecords& ShapeRecords::moveTo(int32_t x, int32_t y) { add().move = std::pair { x, y }; return *this; }
ShapeRecords& ShapeRecords::fill0(uint32_t i) { add().fill0 = i; return *this; }
ShapeRecords& ShapeRecords::fill1(uint32_t i) { add().fill1 = i; return *this; }
ShapeRecords& ShapeRecords::line(uint32_t i) { add().line = i; return *this; }
ShapeRecords& ShapeRecords::newStyles(StyleArrays styles) { add().styles = std::move(styles); return *this; }

ShapeRecords& ShapeRecords::lineBy(int32_t dx, int32_t dy)
{
    records.push_back({ true, {}, { true, dx, dy } });
    return *this;
}

// The deltas are written in argument order: pen to control point, then control point to anchor.
ShapeRecords& ShapeRecords::curveBy(int32_t cx, int32_t cy, int32_t ax, int32_t ay)
{
    records.push_back({ true, {}, { false, cx, cy, ax, ay } });
    return *this;
}

std::vector<uint8_t> shapeBody(int version, const StyleArrays& styles, const ShapeRecords& records)
{
    BitWriter w;
    writeStyleArrays(w, styles, version);
    writeEdgeList(w, records, version, styles.fills.size(), styles.lines.size());
    return w.take();
}

// No style arrays are written, and the width arguments are used in place of the members of
// ShapeRecords. The default widths allow fill indices 0 and 1 and no line index bits.
std::vector<uint8_t> outlineBody(const ShapeRecords& records, int fillBits, int lineBits)
{
    BitWriter w;
    w.ubits(uint32_t(fillBits), 4);
    w.ubits(uint32_t(lineBits), 4);
    writeRecords(w, records, 1, fillBits, lineBits);
    return w.take();
}

std::vector<uint8_t> morphBody(const MorphBody& body, bool extended)
{
    BitWriter styles;
    writeCount(styles, body.fills.size(), std::nullopt);
    for (const MorphFillStyle& f : body.fills)
        writeMorphFill(styles, f);
    writeCount(styles, body.lines.size(), std::nullopt);
    for (const MorphLineStyle& l : body.lines) {
        styles.u16(l.start.width);
        styles.u16(l.end.width);
        if (extended) {
            uint16_t flags = uint16_t((l.start.flags & ~0x08u) | (l.start.fill ? 0x08u : 0u));
            styles.u16(flags);
            if ((flags & 0x30) == 0x20)
                styles.u16(l.start.miterLimit);
            if (l.start.fill) {
                // The fill pair stands in place of the two colours, so the rest of the loop is
                // skipped. An end without a fill reuses the start's, which keeps the pair
                // complete.
                writeMorphFill(styles, { *l.start.fill, l.end.fill.value_or(*l.start.fill) });
                continue;
            }
        }
        writeColour(styles, l.start.colour, true);
        writeColour(styles, l.end.colour, true);
    }
    writeEdgeList(styles, body.startEdges, 4, body.fills.size(), body.lines.size());
    std::vector<uint8_t> head = styles.take();
    BitWriter end;
    // End edges have no styles of their own, so zero counts give zero index widths unless endEdges
    // sets them.
    writeEdgeList(end, body.endEdges, 4, 0, 0);
    BitWriter out;
    // The offset counts from just after its own four bytes: with a 40-byte head it is 40 and the
    // end edges begin at byte 44 of the body.
    out.u32(body.endOffset.value_or(uint32_t(head.size())));
    out.bytes(head);
    out.bytes(end.data());
    return out.take();
}

// The code is not checked against the body, so the caller must build the body with the matching
// shapeBody version, 4 for tag 83.
TagList& shapeTag(TagList& tags, uint16_t code, uint16_t id, const Rect& bounds, const std::vector<uint8_t>& body, uint8_t flags)
{
    BitWriter b;
    b.u16(id);
    writeRect(b, bounds);
    if (code == 83) {
        writeRect(b, bounds);
        b.u8(flags);
    }
    b.bytes(body);
    return tags.raw(code, b.data());
}

TagList& morphTag(TagList& tags, uint16_t id, const Rect& start, const Rect& end, const std::vector<uint8_t>& body)
{
    BitWriter b;
    b.u16(id);
    writeRect(b, start);
    writeRect(b, end);
    b.bytes(body);
    return tags.raw(46, b.data());
}

} // namespace qvx
