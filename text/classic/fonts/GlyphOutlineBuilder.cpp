/*
 * Turns one glyph, from shape records or from a compact face, into the move, line and quadratic
 * elements the distance-field rasterizer takes. Both routes collect the elements in the caller's
 * BuiltOutline and end in finish, which works out the bounds and links the outline to those
 * elements. Alignment zones are a separate step that comes after, since it looks them up by the
 * character finish stored.
 */
#include "text/classic/fonts/GlyphOutlineBuilder.h"

#include "player/display/runner/MovieCharacter.h"
#include "player/display/text/TextRecords.h"
#include "player/loading/shapes/ShapeParser.h"
#include "text/compact/CompactFontFace.h"
#include "text/classic/fonts/EmbeddedFont.h"
#include "text/engine/fonts/distance/HalfFloat.h"

#include <algorithm>
#include <cmath>

namespace coreplayer::text {

using fontengine::distance::ElementType;
using fontengine::distance::OutlineElement;

namespace {

// Bounds over every point of the elements (controls included); the
// outline is made only with more than one point.
GlyphOutlineBuilder::Result finish(uint16_t code, BuiltOutline& out)
{
    // A lone element is at most a move, which encloses nothing.
    if (out.elements.size() <= 1)
        return GlyphOutlineBuilder::Result::None;
    auto& o = out.outline;
    bool any = false;
    auto grow = [&](float x, float y) {
        if (!any) {
            o.xMin = o.xMax = x;
            o.yMin = o.yMax = y;
            any = true;
        }
        o.xMin = std::min(o.xMin, x);
        o.xMax = std::max(o.xMax, x);
        o.yMin = std::min(o.yMin, y);
        o.yMax = std::max(o.yMax, y);
    };
    // Control points may lie off the curve, so the box can be larger than the drawn shape but
    // never cuts it.
    for (const OutlineElement& e : out.elements) {
        grow(e.x, e.y);
        if (e.type == ElementType::Quadratic)
            grow(e.cx, e.cy);
    }
    o.kind = fontengine::distance::OutlineKind::Filled;
    o.emScale = GlyphOutlineBuilder::kUnits;
    o.character = code;
    o.elementCount = int32_t(out.elements.size());
    // The outline borrows the vector's storage: 'out' must outlive its use, and adding elements
    // afterwards could leave this pointer dangling.
    o.elements = out.elements.data();
    return GlyphOutlineBuilder::Result::Made;
}

// An IEEE 16-bit float, as the movie's zone records hold them.
float decodeMovieHalf(uint16_t bits)
{
    // For 0x3800 the exponent is 14 and the mantissa 0, so 1024 is scaled by 2 to the -11 and
    // gives 0.5. An exponent of 0 has no implied leading bit.
    const int32_t exponent = (bits >> 10) & 0x1f;
    const int32_t mantissa = bits & 0x3ff;
    float v;
    if (exponent == 0)
        v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        v = 0;   // infinities and NaN carry no zone
    else
        v = std::ldexp(float(mantissa | 0x400), exponent - 25);
    return bits & 0x8000 ? -v : v;
}

} // namespace

GlyphOutlineBuilder::Result GlyphOutlineBuilder::fromShape(const EmbeddedFont& font, uint16_t code, BuiltOutline& out)
{
    out = {};
    uint16_t glyph = EmbeddedFont::kNoGlyph;
    if (!font.findGlyphIndex(code, glyph))
        return Result::Corrupt;
    if (glyph == EmbeddedFont::kNoGlyph)
        return Result::None;
    int32_t offset = 0;
    if (!font.glyphOffset(glyph, offset))
        return Result::Corrupt;
    // DefineFont3 shapes use 20 times finer units: a coordinate of 20480 there and one of 1024 in
    // the other fonts both come out as 1024.
    const float g = font.character().tagCode == kTagDefineFont3 ? 20.0f : 1.0f;
    render::MATRIX identity;
    render::MATRIX::setIdentity(identity, false);
    ShapeParser parser(nullptr, font.data(), offset, font.dataLength(), identity);
    parser.outlineOnly = true;
    parser.readIndexWidths();
    render::SPOINT pen { 0, 0 };
    bool open = false;
    auto point = [g](const render::SPOINT& p, float& x, float& y) {
        x = float(p.x) / g;
        y = -float(p.y) / g;
    };
    // The count bounds the loop even when no end record turns up.
    for (int guard = 0; guard < (1 << 20); ++guard) {
        render::QuadCurve q;
        const int record = parser.nextRecord(q);
        if (parser.failed())
            return Result::Corrupt;
        if (record == ShapeParser::kEndRecord)
            break;
        if (record != 0)
            continue;
        // A contour starts where the pen was moved to.
        if (!open || q.anchor1.x != pen.x || q.anchor1.y != pen.y) {
            // The pen is compared in shape units, before the division, so the match is exact. A
            // first edge from (0, 0) still gets its move, as 'open' is false until then.
            OutlineElement move { ElementType::Move, 0, 0, 0, 0 };
            point(q.anchor1, move.x, move.y);
            out.elements.push_back(move);
            open = true;
        }
        OutlineElement e { q.isLine ? ElementType::Line : ElementType::Quadratic, 0, 0, 0, 0 };
        point(q.anchor2, e.x, e.y);
        if (!q.isLine)
            point(q.control, e.cx, e.cy);
        out.elements.push_back(e);
        pen = q.anchor2;
    }
    return finish(code, out);
}

GlyphOutlineBuilder::Result GlyphOutlineBuilder::fromCffFont(CompactFontFace& face, uint16_t code, double size,
    bool hinted, BuiltOutline& out)
{
    out = {};
    const uint32_t glyph = face.glyphForCode(code);
    std::vector<CompactFontFace::Element> points;
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones, before it divides below.
    if (glyph == 0 || !(size > 0) || !face.outline(glyph, size, hinted, points))
        return Result::None;
    // At size 16 the unit is 64, so a point at height 8 lands at 512. The slant is added before
    // scaling and shifts x by a fifth of the height, whatever the size.
    const double unit = kUnits / size;
    const double slant = face.needsSyntheticItalic() ? 0.2 : 0.0;
    auto place = [&](double x, double y, float& ox, float& oy) {
        ox = float((x + slant * y) * unit);
        oy = float(y * unit);
    };
    out.elements.reserve(points.size());
    for (const CompactFontFace::Element& p : points) {
        // Kinds 1 and 2 are moves and lines; any other value is taken as a quadratic, whose
        // control point is placed as well.
        OutlineElement e { p.kind == 1 ? ElementType::Move : p.kind == 2 ? ElementType::Line : ElementType::Quadratic,
            0, 0, 0, 0 };
        place(p.x, p.y, e.x, e.y);
        if (e.type == ElementType::Quadratic)
            place(p.cx, p.cy, e.cx, e.cy);
        out.elements.push_back(e);
    }
    return finish(code, out);
}

void GlyphOutlineBuilder::attachAlignZones(const FontDefinition& font, BuiltOutline& out)
{
    out.outline.alignment = {};
    if (!font.zones)
        return;
    auto it = font.zones->find(uint32_t(out.outline.character));
    if (it == font.zones->end())
        return;
    const FontDefinition::Zones& z = it->second;
    // Zone words: the coordinate in the low half, the range in the high
    // one, in 1024ths of the em; the outline keeps em units.
    auto em = [](uint32_t word, int half) { return decodeMovieHalf(uint16_t(word >> (16 * half))) / kUnits; };
    auto& a = out.outline.alignment;
    // The outline keeps both coordinates first and both ranges after them, while a zone word pairs
    // a coordinate with its range; hence the crossed indices.
    a.values[0] = fontengine::distance::encodeHalfFloat(em(z.first, 0));
    a.values[2] = fontengine::distance::encodeHalfFloat(em(z.first, 1));
    a.values[1] = fontengine::distance::encodeHalfFloat(em(z.second, 0));
    a.values[3] = fontengine::distance::encodeHalfFloat(em(z.second, 1));
    a.flags = (z.mask & 1 ? fontengine::distance::alignmentflags::kX : 0u)
        | (z.mask & 2 ? fontengine::distance::alignmentflags::kY : 0u);
}

} // namespace coreplayer::text
