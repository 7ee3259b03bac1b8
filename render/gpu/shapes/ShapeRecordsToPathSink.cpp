/*
 * Decodes style arrays and bit-packed records into path calls on a sink, then attaches the styles
 * to the shape the sink hands back. For plain shapes each block runs in a fixed order: fills,
 * lines, index widths, begin, records, end. A record that announces new styles closes its block
 * and passes its own fields into the next one. Glyphs go through the same record loop without
 * style arrays. Morphs hold one edge from each of two streams and send them as a pair. A failed
 * read gives null instead of a partial entry.
 */
#include "render/gpu/shapes/ShapeRecordsToPathSink.h"

#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/shapes/MorphShapeReader.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/gpu/shapes/MorphShapeRecorder.h"

#include <algorithm>
#include <vector>

namespace render::gpu {

namespace {

using coreplayer::ShapeParser;
using coreplayer::StreamParser;
using render::GpuFill;
using render::GpuStroke;

// Solid colours that stand in for a bitmap the movie cannot supply, so the area is still filled
// and the shape still loads.
constexpr uint32_t kMissingBitmap = 0xffff0000u;
constexpr uint32_t kMissingMorphBitmap = 0xff0000ffu;
// This is 250/256, which keeps the focal point strictly inside the gradient's unit range at both
// ends.
constexpr float kMaxFocal = 0.9765625f;
// Content older than this keeps a morph bitmap's start matrix at both ends.
constexpr int32_t kMorphBitmapMatrixVersion = 8;

// The bits of a change record's 5-bit flag field; the fields that follow in the stream come in
// this order, from the lowest bit up.
enum Flag : uint32_t { kMove = 0x01, kFill0 = 0x02, kFill1 = 0x04, kLine = 0x08, kNewStyles = 0x10 };

// Adds through unsigned so that extreme deltas wrap instead of being undefined signed overflow:
// 2147483647 + 1 gives -2147483648.
int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Converts to float form at once, so fills hold matrices of one form whatever the stream gave.
render::MATRIX readMatrix(StreamParser& s)
{
    render::MATRIX m;
    s.getMatrix(m);
    render::MATRIX::toFloat(m);
    return m;
}

// The value 3 falls back to 0, like 0 itself.
int32_t capOf(uint32_t bits) { return bits == 1 ? 1 : bits == 2 ? 2 : 0; }

// The gradient header's spread (bits 7-6: 1 reflect, 2 repeat), colour
// space (bits 5-4: 1 linear) and stop count (bits 3-0).
void gradientHeader(GpuFill& fill, uint8_t header)
{
    // The stored spread swaps the two codes. Header 0x53, for example, has spread bits 1, colour
    // space bits 1 and count bits 3: spread becomes 2, linearRgb true and stops 3. The count can
    // be at most 15.
    const uint32_t spread = header >> 6;
    fill.spread = spread == 1 ? 2 : spread == 2 ? 1 : 0;
    fill.linearRgb = ((header >> 4) & 3) == 1;
    fill.stops = header & 0x0f;
}

int32_t gradientType(uint8_t type) { return type == 0x12 ? 1 : type == 0x13 ? 2 : 0; }

// Takes the word as a signed 8.8 fraction: 128 gives 0.5, while 256 would give 1.0 and is held at
// 0.9765625.
float focalOf(int16_t value) { return std::clamp(float(value) / 256, -kMaxFocal, kMaxFocal); }

bool isGradient(uint8_t type) { return type == 0x10 || type == 0x12 || type == 0x13; }
bool isBitmap(uint8_t type) { return type >= 0x40 && type <= 0x43; }

// Reads one fill record. The type byte decides how many bytes follow, so an unknown type returns
// null: there is no way to find where the next style starts.
std::unique_ptr<GpuFill> readFill(ShapeParser& p)
{
    StreamParser& s = p.stream();
    auto fill = std::make_unique<GpuFill>();
    const uint8_t type = s.getByte();
    if (type == 0x00) {
        fill->argb = s.readShapeColor(p.colorsHaveAlpha);
    } else if (isGradient(type)) {
        fill->kind = GpuFill::Kind::Gradient;
        fill->gradientType = gradientType(type);
        fill->matrix = readMatrix(s);
        gradientHeader(*fill, s.getByte());
        for (int32_t i = 0; i < fill->stops; ++i) {
            fill->ratios[i] = s.getByte();
            fill->colors[i] = s.readShapeColor(p.colorsHaveAlpha);
        }
        if (type == 0x13)
            fill->focal = focalOf(int16_t(s.getWord()));
    } else if (isBitmap(type)) {
        const uint16_t id = s.getWord();
        // The matrix is read before the bitmap is looked up, so the stream stands at the next
        // record even when the bitmap is missing.
        const render::MATRIX matrix = readMatrix(s);
        render::SBitmapCore* bitmap = p.failed() ? nullptr : p.bitmapCharacter(id);
        if (!bitmap) {
            fill->argb = kMissingBitmap;
        } else {
            fill->kind = GpuFill::Kind::Bitmap;
            fill->bitmap = bitmap;
            fill->matrix = matrix;
            fill->repeat = type == 0x40 || type == 0x42;
            // Types 0x42 and 0x43 are smoothed just when the parser forces it; the other two are
            // smoothed either way.
            fill->smooth = type == 0x40 || type == 0x41 || p.forceSmoothing;
        }
    } else {
        return nullptr;
    }
    return p.failed() ? nullptr : std::move(fill);
}

// The caps, joint, scale mode and miter limit of the two flag bytes.
void readLineFlags(StreamParser& s, GpuStroke& stroke, bool& hasFill, bool scaled)
{
    const uint8_t first = s.getByte();
    const uint8_t second = s.getByte();
    // With a first byte of 0x60, the start cap is 1, the joint is 2 and no fill follows. The joint
    // then decides below whether a miter word is in the stream, so it has to be decoded first.
    stroke.startCaps = capOf(first >> 6);
    const uint32_t joint = (first >> 4) & 3;
    stroke.joints = joint == 1 ? 1 : joint == 2 ? 2 : 0;
    hasFill = first & 0x08;
    stroke.pixelHinting = first & 0x01;
    if (scaled)
        stroke.scaleMode = first & 6;
    stroke.endCaps = capOf(second & 3);
    // The miter word is present for joint 2 alone; reading it in other cases would shift
    // everything after it. It is an 8.8 fraction raised to at least 1: 768 gives 3.0 and 128 gives
    // 1.0.
    if (stroke.joints == 2)
        stroke.miterLimit = float(std::max<uint16_t>(s.getWord(), 256)) / 256;
}

std::unique_ptr<GpuStroke> readLine(ShapeParser& p, int32_t version)
{
    StreamParser& s = p.stream();
    auto stroke = std::make_unique<GpuStroke>();
    stroke->width = float(s.getWord());
    bool hasFill = false;
    if (version >= 1)
        readLineFlags(s, *stroke, hasFill, true);
    // A line with its own fill record carries no separate colour, so exactly one of the two is
    // read. If the fill fails, its null pointer makes the whole line fail below.
    if (hasFill) {
        stroke->fill = readFill(p);
    } else {
        stroke->fill = std::make_unique<GpuFill>();
        stroke->fill->argb = s.readShapeColor(p.colorsHaveAlpha);
    }
    return stroke->fill && !p.failed() ? std::move(stroke) : nullptr;
}

// Counts up to 254 fit in the byte; 255 is the escape that says a 16-bit count follows, so a count
// of 300 takes the byte 0xff and then the word 300.
int32_t readCount(StreamParser& s)
{
    const int32_t count = s.getByte();
    return count == 0xff ? int32_t(s.getWord()) : count;
}

// Each style of an array in turn; false when one fails.
template <class Style, class Read>
bool readArray(ShapeParser& p, std::vector<std::unique_ptr<Style>>& out, Read read)
{
    const int32_t count = readCount(p.stream());
    // sendShape reuses its vectors from block to block, and they still hold the emptied pointers
    // of the previous one.
    out.clear();
    for (int32_t i = 0; i < count; ++i) {
        // Checked before each style, so a large count over a stream that has run out stops at the
        // first failure instead of reading on.
        if (p.failed())
            return false;
        std::unique_ptr<Style> style = read();
        if (!style)
            return false;
        out.push_back(std::move(style));
    }
    return !p.failed();
}

// A style-change record's fields.
struct Change {
    // Fields whose flag is clear stay 0, so test the flag before using a field: 0 can also be a
    // value the record really gave.
    uint32_t flags = 0;
    int32_t x = 0, y = 0;
    int32_t fill0 = 0, fill1 = 0, line = 0;
};

struct Edge {
    bool curve = false;
    int32_t dx = 0, dy = 0;     // a line's delta, a curve's control delta
    int32_t dx2 = 0, dy2 = 0;   // a curve's anchor delta from its control
};

enum class RecordKind { Edge, Change, End };

// The bit widths (0 to 15) of the fill and line indices in change records. They hold for one run
// of records and are read again after each new set of style arrays.
struct IndexBits {
    int fill = 0, line = 0;
    void read(StreamParser& s)
    {
        s.initBits();
        fill = int(s.getUBits(4));
        line = int(s.getUBits(4));
    }
    // With both widths zero no record can name a style, so edges move the position without being
    // drawn.
    bool drawsEdges() const { return fill != 0 || line != 0; }
};

// Reads one record into 'edge' or 'change', leaving the other as it was. The first bit tells them
// apart. End covers both the real end record and a stream that ran out, so callers must ask the
// parser whether it failed.
RecordKind readRecord(StreamParser& s, const IndexBits& bits, Edge& edge, Change& change)
{
    if (s.getUBits(1)) {
        edge = {};
        const bool straight = s.getUBits(1);
        // Delta widths run from 2 to 17 bits: a stored 5 means 7-bit deltas, from -64 to 63.
        const int n = int(s.getUBits(4)) + 2;
        if (straight) {
            // A set bit means both deltas are present. Otherwise one more bit picks the axis, 1
            // for vertical and 0 for horizontal, and the other delta stays 0 from the reset above.
            if (s.getUBits(1)) {
                edge.dx = s.getSBits(n);
                edge.dy = s.getSBits(n);
            } else if (s.getUBits(1)) {
                edge.dy = s.getSBits(n);
            } else {
                edge.dx = s.getSBits(n);
            }
        } else {
            edge.curve = true;
            edge.dx = s.getSBits(n);
            edge.dy = s.getSBits(n);
            edge.dx2 = s.getSBits(n);
            edge.dy2 = s.getSBits(n);
        }
        return s.underrun() ? RecordKind::End : RecordKind::Edge;
    }
    change = {};
    change.flags = s.getUBits(5);
    // A change record with no flags is the end marker.
    if (change.flags == 0 || s.underrun())
        return RecordKind::End;
    if (change.flags & kMove) {
        const int w = int(s.getUBits(5));
        change.x = s.getSBits(w);
        change.y = s.getSBits(w);
    }
    // Indices are read with the widths in force now, even when the record also announces new
    // styles that its indices belong to.
    if (change.flags & kFill0)
        change.fill0 = int32_t(s.getUBits(bits.fill));
    if (change.flags & kFill1)
        change.fill1 = int32_t(s.getUBits(bits.fill));
    if (change.flags & kLine)
        change.line = int32_t(s.getUBits(bits.line));
    return s.underrun() ? RecordKind::End : RecordKind::Change;
}

enum class Outcome { Ended, NewStyles, Failed };

// The records of one style block into the sink.
class BlockReader {
public:
    BlockReader(render::GpuPathSink& sink, ShapeParser& parser, bool evenOdd, bool checkIndices)
        : m_sink(sink)
        , m_parser(parser)
        , m_evenOdd(evenOdd)
        , m_checkIndices(checkIndices)
    {
    }

    // 'carried': the fields of the new-styles record that opened this
    // block (they name styles of its tables).
    std::unique_ptr<TessellatedShape> read(int32_t fillCount, int32_t lineCount, bool wide, const Change* carried,
        Outcome& outcome)
    {
        // The index widths follow the style arrays directly, so the parser must stand right after
        // them on entry. The sink's begin is matched by its end on each way out of the loop.
        StreamParser& s = m_parser.stream();
        m_fillCount = fillCount;
        m_lineCount = lineCount;
        m_sink.setWideCoordinates(wide);
        m_bits.read(s);
        m_sink.begin(fillCount, lineCount);
        m_sink.moveTo(0, 0);
        m_x = m_y = 0;
        // Failed stands unless the loop reaches a proper end or a new-styles record, so leaving
        // through the loop condition counts as a failure.
        outcome = Outcome::Failed;
        // Applied after begin and the move to the origin, so that its styles and move take effect
        // in this block's path, checked against this block's counts.
        if (carried)
            apply(*carried);
        Edge edge;
        Change change;
        while (!m_parser.failed()) {
            const RecordKind kind = readRecord(s, m_bits, edge, change);
            if (kind == RecordKind::End) {
                if (!m_parser.failed())
                    outcome = Outcome::Ended;
                break;
            }
            if (kind == RecordKind::Edge) {
                addEdge(edge);
                continue;
            }
            // The record is not applied here, because its indices name styles in tables not yet
            // read. It is kept for the caller, which reads those tables and passes it back as
            // 'carried'.
            if (change.flags & kNewStyles) {
                m_carried = change;
                outcome = Outcome::NewStyles;
                break;
            }
            apply(change);
        }
        s.rewindBufferedBytes();
        std::unique_ptr<render::GpuRendererPath> path = m_sink.end();
        // Asked again after the loop, so a parser that has failed overrides an outcome set
        // earlier. The shape may still be returned then, and callers must look at the outcome as
        // well as the pointer.
        if (m_parser.failed())
            outcome = Outcome::Failed;
        // Ownership moves only if the path is a tessellated shape; any other path is destroyed
        // here and null is returned. Releasing before wrapping keeps one owner.
        auto* shape = dynamic_cast<TessellatedShape*>(path.get());
        if (!shape)
            return nullptr;
        path.release();
        return std::unique_ptr<TessellatedShape>(shape);
    }

    // Holds a meaningful record after read() has given NewStyles.
    const Change& carried() const { return m_carried; }

private:
    void apply(Change change)
    {
        // One refused index drops the whole record, its move included. All three are tested before
        // the sink is touched, so no half-applied record reaches it.
        if (m_checkIndices) {
            if (!m_parser.checkStyleIndex(change.fill0, m_fillCount)
                || !m_parser.checkStyleIndex(change.fill1, m_fillCount)
                || !m_parser.checkStyleIndex(change.line, m_lineCount))
                return;
        }
        if (change.flags & kFill0)
            m_sink.setFill0(change.fill0, m_evenOdd);
        if (change.flags & kFill1)
            m_sink.setFill1(change.fill1, m_evenOdd);
        if (change.flags & kLine)
            m_sink.setLine(change.line);
        if (change.flags & kMove) {
            m_x = change.x;
            m_y = change.y;
            m_sink.moveTo(m_x, m_y);
        }
    }

    // Curve deltas chain: the anchor is relative to the control point, not to the current
    // position. From (100, 100), deltas (10, 0) and (5, 20) give control (110, 100) and anchor
    // (115, 120). The position advances even when nothing is drawn, as later deltas build on it.
    void addEdge(const Edge& edge)
    {
        if (edge.curve) {
            const int32_t cx = wrapAdd(m_x, edge.dx), cy = wrapAdd(m_y, edge.dy);
            m_x = wrapAdd(cx, edge.dx2);
            m_y = wrapAdd(cy, edge.dy2);
            if (m_bits.drawsEdges())
                m_sink.curveTo(cx, cy, m_x, m_y);
            return;
        }
        m_x = wrapAdd(m_x, edge.dx);
        m_y = wrapAdd(m_y, edge.dy);
        if (m_bits.drawsEdges())
            m_sink.lineTo(m_x, m_y);
    }

    render::GpuPathSink& m_sink;
    ShapeParser& m_parser;
    bool m_evenOdd;
    bool m_checkIndices;
    IndexBits m_bits;
    int32_t m_fillCount = 0;
    int32_t m_lineCount = 0;
    int32_t m_x = 0, m_y = 0;
    Change m_carried;
};

// ---- Morph styles ----

int32_t contentVersion(const ShapeParser& p) { return p.movie() ? p.movie()->version() : kMorphBitmapMatrixVersion; }

// Reads one type byte and then the start and end values in alternation, so both records share
// kind, gradient type, stop count and modes, which MorphFill::at relies on when it copies the
// start. Colours here carry alpha.
std::unique_ptr<MorphFill> readMorphFill(ShapeParser& p)
{
    StreamParser& s = p.stream();
    auto fill = std::make_unique<MorphFill>();
    const uint8_t type = s.getByte();
    if (type == 0x00) {
        fill->start.argb = s.readShapeColor(true);
        fill->end.argb = s.readShapeColor(true);
    } else if (isGradient(type)) {
        for (GpuFill* f : {&fill->start, &fill->end}) {
            f->kind = GpuFill::Kind::Gradient;
            f->gradientType = gradientType(type);
        }
        fill->start.matrix = readMatrix(s);
        fill->end.matrix = readMatrix(s);
        const uint8_t header = s.getByte();
        gradientHeader(fill->start, header);
        gradientHeader(fill->end, header);
        // Both records got their count from the same header, so one bound serves both.
        for (int32_t i = 0; i < fill->start.stops; ++i) {
            fill->start.ratios[i] = s.getByte();
            fill->start.colors[i] = s.readShapeColor(true);
            fill->end.ratios[i] = s.getByte();
            fill->end.colors[i] = s.readShapeColor(true);
        }
        if (type == 0x13) {
            fill->start.focal = focalOf(int16_t(s.getWord()));
            fill->end.focal = focalOf(int16_t(s.getWord()));
        }
    } else if (isBitmap(type)) {
        const uint16_t id = s.getWord();
        const render::MATRIX start = readMatrix(s);
        const render::MATRIX end = readMatrix(s);
        render::SBitmapCore* bitmap = p.failed() ? nullptr : p.bitmapCharacter(id);
        if (!bitmap) {
            fill->start.argb = fill->end.argb = kMissingMorphBitmap;
        } else {
            for (GpuFill* f : {&fill->start, &fill->end}) {
                f->kind = GpuFill::Kind::Bitmap;
                f->bitmap = bitmap;
                f->repeat = type == 0x40 || type == 0x42;
                f->smooth = type == 0x40 || type == 0x41;
            }
            fill->start.matrix = start;
            // The end matrix has been read in either case to keep the stream in step; older
            // content just does not use it. Without a movie the version counts as 8, so the end
            // matrix applies.
            fill->end.matrix = contentVersion(p) < kMorphBitmapMatrixVersion ? start : end;
        }
    } else {
        return nullptr;
    }
    return p.failed() ? nullptr : std::move(fill);
}

// The two widths come first, then the flag bytes for version 1 and up. The scale mode bits are
// passed over, so the style keeps its default mode.
std::unique_ptr<MorphStroke> readMorphLine(ShapeParser& p, int32_t version)
{
    StreamParser& s = p.stream();
    auto line = std::make_unique<MorphStroke>();
    line->startWidth = float(s.getWord());
    line->endWidth = float(s.getWord());
    bool hasFill = false;
    if (version >= 1)
        readLineFlags(s, line->style, hasFill, false);
    if (hasFill) {
        std::unique_ptr<MorphFill> fill = readMorphFill(p);
        if (!fill)
            return nullptr;
        line->fill = std::move(*fill);
    } else {
        line->fill.start.argb = s.readShapeColor(true);
        line->fill.end.argb = s.readShapeColor(true);
    }
    return p.failed() ? nullptr : std::move(line);
}

// One side of a morph body's records: its position and the edge it holds
// until the other side has one too.
struct MorphSide {
    explicit MorphSide(ShapeParser& p) : parser(p) { }
    ShapeParser& parser;
    IndexBits bits;
    MorphPoint at;
    bool hasEdge = false;
    MorphPoint control, anchor;
    bool curve = false;

    void take(const Edge& e)
    {
        curve = e.curve;
        if (e.curve) {
            control = {wrapAdd(at.x, e.dx), wrapAdd(at.y, e.dy)};
            anchor = {wrapAdd(control.x, e.dx2), wrapAdd(control.y, e.dy2)};
        } else {
            anchor = {wrapAdd(at.x, e.dx), wrapAdd(at.y, e.dy)};
            // A line also gets a control point, its midpoint, so it can be paired with a curve on
            // the other side. From (0, 0) to (100, 40) that is (50, 20). The 64-bit sum cannot
            // overflow, and the shift rounds down: -3 becomes -2.
            control = {int32_t((int64_t(at.x) + anchor.x) >> 1), int32_t((int64_t(at.y) + anchor.y) >> 1)};
        }
        hasEdge = true;
    }
};

} // namespace

std::unique_ptr<CachedShapeEntry> ShapeRecordsToPathSink::sendShape(render::GpuPathSink& sink, ShapeParser& parser,
    int32_t lineStyleVersion, bool wide)
{
    // The parser's flag set means non-zero winding.
    const bool evenOdd = !parser.fillRuleFlag;
    std::unique_ptr<CachedShapeEntry> entry;
    std::vector<std::unique_ptr<GpuFill>> fills;
    std::vector<std::unique_ptr<GpuStroke>> lines;
    BlockReader reader(sink, parser, evenOdd, true);
    Change carried;
    bool hasCarried = false;
    for (;;) {
        StreamParser& s = parser.stream();
        s.rewindBufferedBytes();
        s.initBits();
        // Fills must be read before lines, as that is their order in the stream. A failure in a
        // later block returns null too, dropping the shapes already gathered.
        if (!readArray(parser, fills, [&] { return readFill(parser); })
            || !readArray(parser, lines, [&] { return readLine(parser, lineStyleVersion); }))
            return nullptr;
        Outcome outcome;
        std::unique_ptr<TessellatedShape> shape = reader.read(int32_t(fills.size()), int32_t(lines.size()), wide,
            hasCarried ? &carried : nullptr, outcome);
        if (!shape || outcome == Outcome::Failed)
            return nullptr;
        // Style indices in the records are 1-based, with 0 left for no style, so array slot 0
        // becomes style 1. The styles are moved out, leaving the vectors to be refilled for the
        // next block.
        for (size_t i = 0; i < fills.size(); ++i)
            shape->setFill(int32_t(i + 1), std::move(fills[i]));
        for (size_t i = 0; i < lines.size(); ++i)
            shape->setStroke(int32_t(i + 1), std::move(lines[i]));
        if (!entry)
            entry = std::make_unique<CachedShapeEntry>();
        entry->addShape(std::move(shape));
        if (outcome == Outcome::Ended)
            return entry;
        // Copied out of the reader because the next read() may overwrite its record while this one
        // is being applied.
        carried = reader.carried();
        carried.flags &= ~uint32_t(kNewStyles);
        hasCarried = true;
    }
}

std::unique_ptr<TessellatedShape> ShapeRecordsToPathSink::sendGlyph(render::GpuPathSink& sink, ShapeParser& parser,
    bool wide)
{
    // Even-odd unless the parser is told otherwise, as the rasteriser fills glyphs.
    BlockReader reader(sink, parser, !parser.fillRuleFlag, false);
    Outcome outcome;
    std::unique_ptr<TessellatedShape> shape = reader.read(1, 0, wide, nullptr, outcome);
    return outcome == Outcome::Failed ? nullptr : std::move(shape);
}

std::unique_ptr<CachedMorphEntry> ShapeRecordsToPathSink::sendMorphShape(MorphPathSink& sink,
    coreplayer::ScriptPlayer* movie, const uint8_t* data, int32_t length, int32_t lineStyleVersion, bool wide)
{
    const int32_t endEdges = data ? coreplayer::MorphShapeReader::endEdgesAt(data, length) : -1;
    if (endEdges < 0)
        return nullptr;
    const render::MATRIX identity;
    // Two parsers walk the same bytes. The first begins after the 4-byte offset and reads the
    // styles, then the start records; the second begins at the end records and reads no styles.
    ShapeParser start(movie, data, 4, length, identity);
    ShapeParser end(movie, data, endEdges, length, identity);
    start.colorsHaveAlpha = true;
    std::vector<std::unique_ptr<MorphFill>> fills;
    std::vector<std::unique_ptr<MorphStroke>> lines;
    StreamParser& s = start.stream();
    s.initBits();
    if (!readArray(start, fills, [&] { return readMorphFill(start); })
        || !readArray(start, lines, [&] { return readMorphLine(start, lineStyleVersion); }))
        return nullptr;
    const int32_t fillCount = int32_t(fills.size());
    const int32_t lineCount = int32_t(lines.size());
    MorphSide a(start);
    MorphSide b(end);
    a.bits.read(s);
    b.bits.read(end.stream());
    sink.setWideCoordinates(wide);
    sink.begin(fillCount, lineCount);
    sink.moveTo({0, 0}, {0, 0});
    bool pendingMove = false;
    Edge edge;
    Change change;
    for (;;) {
        // Fills the start side first, then the end side, and draws once both hold an edge. Each
        // side may therefore have its own change records between edges without the pairing getting
        // out of step. When either stream ends, an edge still waiting for its partner is dropped.
        MorphSide* side = !a.hasEdge ? &a : !b.hasEdge ? &b : nullptr;
        if (side) {
            const RecordKind kind = readRecord(side->parser.stream(), side->bits, edge, change);
            if (kind == RecordKind::End || side->parser.failed() || (change.flags & kNewStyles && kind == RecordKind::Change))
                break;
            if (kind == RecordKind::Edge) {
                side->take(edge);
                continue;
            }
            // The move is held back until both sides have an edge, so that moves on the two sides
            // become a single paired call. If one side alone moves, the other contributes its
            // current position.
            if (change.flags & kMove) {
                side->at = {change.x, change.y};
                pendingMove = true;
            }
            // Styles come from the start side; the end side's indices are read to keep its bits in
            // step and then ignored.
            if (side == &a) {
                if (!start.checkStyleIndex(change.fill0, fillCount) || !start.checkStyleIndex(change.fill1, fillCount)
                    || !start.checkStyleIndex(change.line, lineCount))
                    break;
                if (change.flags & kFill0)
                    sink.setFill0(uint32_t(change.fill0));
                if (change.flags & kFill1)
                    sink.setFill1(uint32_t(change.fill1));
                if (change.flags & kLine)
                    sink.setLine(uint32_t(change.line));
            }
            continue;
        }
        if (pendingMove) {
            sink.moveTo(a.at, b.at);
            pendingMove = false;
        }
        if (a.bits.drawsEdges()) {
            // One curved side is enough to send a curve. A start line from (0, 0) to (100, 0)
            // paired with an end curve goes out with the start control (50, 0), which leaves the
            // line straight.
            if (a.curve || b.curve)
                sink.curveTo(a.control, a.anchor, b.control, b.anchor);
            else
                sink.lineTo(a.anchor, b.anchor);
        }
        // Both positions advance whether or not the edge was drawn, and clearing both flags lets
        // the next pair be read.
        a.at = a.anchor;
        b.at = b.anchor;
        a.hasEdge = b.hasEdge = false;
    }
    // Taken before the failure test so that the sink gives up its recorder even when the morph is
    // rejected.
    std::unique_ptr<MorphShapeRecorder> recorder = sink.end();
    if (!recorder || start.failed() || end.failed())
        return nullptr;
    for (int32_t i = 0; i < fillCount; ++i)
        recorder->setFillStyle(i + 1, std::move(fills[size_t(i)]));
    for (int32_t i = 0; i < lineCount; ++i)
        recorder->setLineStyle(i + 1, std::move(lines[size_t(i)]));
    auto entry = std::make_unique<CachedMorphEntry>();
    entry->addRecorder(std::move(recorder));
    return entry;
}

} // namespace render::gpu
