// Construction, the style tables and the shape records.

#include "player/loading/shapes/ShapeParser.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/runner/ScriptPlayer.h"
#include "render/raster/color/RColor.h"
#include "render/raster/primitives/Interpolate.h"
#include "render/raster/primitives/LineWidth.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace coreplayer {

// The table pointers start at arrays inside the object, so a copied parser would point into the
// original. A bad range does not stop construction; the caller learns of it from failed().
ShapeParser::ShapeParser(ScriptPlayer* movie, const uint8_t* data, int32_t start, int32_t end, const render::MATRIX& matrix)
    : m_movie(movie)
    , m_matrix(matrix)
    , m_fills(m_inlineFills)
    , m_lines(m_inlineLines)
{
    m_parser.attach(data, start, end);
    m_parser.setEnd(end < 0 ? StreamParser::kOpenEnd : end);
    m_inlineFills[0] = nullptr;
    m_inlineLines[0] = {};
    render::MATRIX::transformPoint(m_matrix, m_pen, m_devicePen);
    if (start < 0 || (end >= 0 && start > end)) {
        m_error = true;
        if (movie && movie->player())
            abortContent(*movie->player());
    }
}

ShapeParser::~ShapeParser()
{
    if (m_fills != m_inlineFills)
        std::free(m_fills);
    if (m_lines != m_inlineLines)
        std::free(m_lines);
    // Only sources on the parser's own list are deleted; those linked through a redirected
    // colorList outlive the parser.
    for (render::RColor* c = m_ownColors; c;) {
        render::RColor* next = c->next;
        delete c;
        c = next;
    }
}

int32_t ShapeParser::version() const { return m_movie ? m_movie->version() : 0; }

render::RColor* ShapeParser::newColor(int32_t number)
{
    auto* c = new render::RColor();
    c->context = rasterContext;
    c->next = *colorList;
    *colorList = c;
    c->layerOrder = number;
    return c;
}

// A table of count + 1 entries from the system heap; the inline one is kept
// while it is large enough.
template <class T>
static T* heapTable(T* current, T* inlineTable, int32_t count)
{
    if (current != inlineTable)
        std::free(current);
    // The extra entry is index 0, the slot for no style. Old entries are not carried over.
    auto* table = static_cast<T*>(std::calloc(size_t(count) + 1, sizeof(T)));
    if (!table)
        throw std::bad_alloc();
    return table;
}

int ShapeParser::readStyles()
{
    // A style change calls this in the middle of bit-packed records, while the tables are read by
    // bytes, so the bit state is reset first.
    m_parser.rewindBufferedBytes();
    m_parser.initBits();
    if (readFillArray(false, 0) < 0 || readLineStyles(false, 0) < 0)
        return 0;
    readIndexWidths();
    return failed() ? 0 : 1;
}

int ShapeParser::readMorphStyles(int32_t endEdges)
{
    colorsHaveAlpha = true;
    m_parser.rewindBufferedBytes();
    m_parser.initBits();
    if (readFillArray(true, endEdges) < 0 || readLineStyles(true, endEdges) < 0)
        return 0;
    return failed() ? 0 : 1;
}

int32_t ShapeParser::readFillArray(bool morph, int32_t endEdges)
{
    int32_t countByte = m_parser.getByte();
    int32_t fills = countByte;
    if (countByte == 255) {
        // The floor of 255 keeps a heap table at least as large as the inline one. That matters
        // because it stays in use when a later style change brings a short count.
        fills = std::max<int32_t>(m_parser.getWord(), 255);
        m_fills = heapTable(m_fills, m_inlineFills, fills);
    }
    m_fills[0] = nullptr;
    m_fillCount = 0;
    m_lineCount = 0;
    for (int32_t i = 1; i <= fills; ++i) {
        if (failed() || (morph && m_parser.position() >= endEdges)) {
            m_error = true;
            return -1;
        }
        render::RColor* c = newColor(m_styleBase + i);
        m_fills[i] = c;
        m_fillCount = i;
        if (morph)
            readMorphFillStyle(*c);
        else
            readFillStyle(*c);
        if (failed())
            return -1;
        setupColor(*c, !scale9 && finishColors);
    }
    return fills;
}

void ShapeParser::readIndexWidths()
{
    m_parser.initBits();
    m_fillBits = m_parser.getUBits(4);
    m_lineBits = m_parser.getUBits(4);
}

int32_t ShapeParser::readLineStyles(bool morph, int32_t endEdges)
{
    int32_t countByte = m_parser.getByte();
    int32_t lines = countByte;
    if (countByte == 255)
        lines = std::max<int32_t>(m_parser.getWord(), 128);
    // Slot 0 is taken, so the 128 inline slots hold at most 127 lines. Counts of 128 to 254 are
    // literal but need the heap; 255 announces a 16-bit count.
    if (countByte >= 128)
        m_lines = heapTable(m_lines, m_inlineLines, lines);
    m_lines[0] = {};
    m_lineCount = 0;
    for (int32_t i = 1; i <= lines; ++i) {
        if (failed() || (morph && m_parser.position() >= endEdges)) {
            m_error = true;
            return -1;
        }
        ShapeLineStyle& style = m_lines[i];
        style = {};
        style.miterLimit = kDefaultMiter;
        render::RColor* c = newColor(m_styleBase + m_fillCount + i);
        style.color = c;
        m_lineCount = i;
        int32_t width = m_parser.getWord();
        if (morph) {
            int32_t endWidth = m_parser.getWord();
            width = int32_t(uint16_t(render::morphStep(width, endWidth, int32_t(morphRatio))));
        }
        uint16_t flags = 0;
        if (extendedLines) {
            flags = m_parser.getWord();
            // The miter word is present only for the miter join; reading it for other joins would
            // shift everything after it. In 8.8 the floor of 256 is 1.0, and the default 768 is
            // 3.0.
            if ((flags & kLineJoinMask) == kLineMiterJoin)
                style.miterLimit = std::max<uint16_t>(m_parser.getWord(), 256);
        }
        style.flags = flags;
        style.width = uint16_t(convertWidth(width, flags, morph ? 16 : 20));
        // Without a mapper, convertWidth never gives an unscaled line less than 1, so it would
        // still show in a morph squashed flat. The probe finds an axis that maps to 0 and drops
        // the width.
        if (morph && (flags & (kLineNoHScale | kLineNoVScale))) {
            render::SPOINT probe;
            render::MATRIX::deltaTransformPoint(m_matrix, { 100, 100 }, probe);
            if (probe.x == 0 || probe.y == 0)
                style.width = 0;
        }
        if (flags & kLineHasFill) {
            if (morph)
                readMorphFillStyle(*c);
            else
                readFillStyle(*c);
        } else if (morph) {
            readMorphSolid(*c);
        } else {
            ColorRecord colour;
            bool transparent = false;
            readColor(colour, transparent);
            render::RColor::setupSolid(*c, nullptr, colour.red, colour.green, colour.blue, colour.alpha);
        }
        if (failed())
            return -1;
        setupColor(*c, !scale9 && finishColors);
    }
    return lines;
}

// A scale-nine mapper overrides the no-scale flags. One flag takes the width from the other axis
// of the mapped vector (w, w). Both flags ignore the matrix: w = 40 at antialias 4 gives 160 / 20
// = 8, or 10 with the morph divisor 16. Results under either flag are at least 1.
int32_t ShapeParser::convertWidth(int32_t w, uint16_t flags, int32_t divisor)
{
    if (scale9)
        return scale9->mapLength(w);
    uint16_t noScale = flags & (kLineNoHScale | kLineNoVScale);
    if (!noScale)
        return render::lineWidth(m_matrix, w);
    render::SPOINT v;
    render::MATRIX::deltaTransformPoint(m_matrix, { w, w }, v);
    if (noScale == kLineNoHScale)
        return std::max(v.y, 1);
    if (noScale == kLineNoVScale)
        return std::max(v.x, 1);
    int32_t product = w * antialias();
    return product < divisor ? 1 : product / divisor;
}

void ShapeParser::mapPen(render::SPOINT& device, render::SPOINT* scale9Point)
{
    render::MATRIX::transformPoint(m_matrix, m_pen, device);
    if (scale9 && scale9Point)
        scale9->mapPoint(m_pen, *scale9Point);
}

int ShapeParser::nextRecord(render::QuadCurve& curve, render::QuadCurve* scale9Curve)
{
    if (failed())
        return kEndRecord;
    if (!scale9)
        scale9Curve = nullptr;
    // The mapper is set after construction, so the starting point is mapped by the first record
    // that finds this pen unset.
    if (scale9 && m_scale9Pen.x == kPenUnset)
        scale9->mapPoint({ 0, 0 }, m_scale9Pen);
    if (m_parser.getUBits(1)) {
        curve.anchor1 = m_devicePen;
        if (scale9Curve)
            scale9Curve->anchor1 = m_scale9Pen;
        bool straight = m_parser.getUBits(1) != 0;
        int n = int(m_parser.getUBits(4)) + 2;
        curve.isLine = straight;
        if (scale9Curve)
            scale9Curve->isLine = straight;
        render::SPOINT scale9Control;
        if (straight) {
            // The first bit marks a line with both deltas; without it a second bit tells vertical
            // (1) from horizontal (0).
            if (m_parser.getUBits(1)) {
                m_pen.x += m_parser.getSBits(n);
                m_pen.y += m_parser.getSBits(n);
            } else if (m_parser.getUBits(1)) {
                m_pen.y += m_parser.getSBits(n);
            } else {
                m_pen.x += m_parser.getSBits(n);
            }
            mapPen(curve.anchor2, scale9Curve ? &scale9Curve->anchor2 : nullptr);
            curve.control = { (curve.anchor1.x + curve.anchor2.x) >> 1, (curve.anchor1.y + curve.anchor2.y) >> 1 };
            if (scale9Curve)
                scale9Curve->control = { (scale9Curve->anchor1.x + scale9Curve->anchor2.x) >> 1,
                    (scale9Curve->anchor1.y + scale9Curve->anchor2.y) >> 1 };
        } else {
            // The control is relative to the pen and the anchor to the control: from (100, 100),
            // deltas (50, 0) and (0, 50) give control (150, 100) and anchor (150, 150) before
            // mapping.
            int32_t cx = m_parser.getSBits(n), cy = m_parser.getSBits(n);
            int32_t ax = m_parser.getSBits(n), ay = m_parser.getSBits(n);
            m_pen.x += cx;
            m_pen.y += cy;
            mapPen(curve.control, scale9Curve ? &scale9Curve->control : nullptr);
            m_pen.x += ax;
            m_pen.y += ay;
            mapPen(curve.anchor2, scale9Curve ? &scale9Curve->anchor2 : nullptr);
        }
        m_devicePen = curve.anchor2;
        if (scale9Curve)
            m_scale9Pen = scale9Curve->anchor2;
        return failed() ? kEndRecord : 0;
    }
    // Five bits give a style change a value from 1 to 31, which cannot be confused with 0 for an
    // edge or 128 for the end.
    int flags = int(m_parser.getUBits(5));
    if (flags == 0 || failed())
        return kEndRecord;
    if (flags & 0x01) {
        int w = int(m_parser.getUBits(5));
        // A move sets the pen to an absolute position, where edges add to it.
        m_pen.x = m_parser.getSBits(w);
        m_pen.y = m_parser.getSBits(w);
        mapPen(m_devicePen, scale9 ? &m_scale9Pen : nullptr);
    }
    // The indices use the widths in force before this record; readStyles below may replace both
    // widths and tables.
    if (flags & 0x02)
        fill0 = int32_t(m_parser.getUBits(int(m_fillBits)));
    if (flags & 0x04)
        fill1 = int32_t(m_parser.getUBits(int(m_fillBits)));
    if (flags & 0x08)
        line = int32_t(m_parser.getUBits(int(m_lineBits)));
    if (flags & 0x10) {
        // This must precede readStyles, which clears both counts.
        m_styleBase += m_lineCount + m_fillCount;
        readStyles();
    }
    // Indices that this record left alone are checked too, since new tables may be shorter than
    // the old ones.
    validateIndices();
    return failed() ? kEndRecord : flags;
}

bool ShapeParser::checkStyleIndex(int32_t& index, int32_t count)
{
    // Styles count from 1, so an index equal to the count is the last style: with 3 styles, 3
    // passes and 4 is reset to 0.
    if (index >= 0 && index <= count)
        return true;
    index = 0;
    if (lenientIndices)
        return true;
    m_error = true;
    return false;
}

void ShapeParser::validateIndices()
{
    if (outlineOnly)
        return;
    // There is no early stop, so all three indices end up in range even when the first one fails.
    checkStyleIndex(fill0, m_fillCount);
    checkStyleIndex(fill1, m_fillCount);
    checkStyleIndex(line, m_lineCount);
}

} // namespace coreplayer
