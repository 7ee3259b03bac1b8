/*
 * Turns a display tree into a list of vector items in stage pixels, or gives up with a reason.
 * exportVectorScene starts Exporter::node at the root, and node calls itself for the children,
 * handing down the accumulated mapping and the colour transforms. A node's own picture comes from
 * its drawing commands if it has a drawing list, and for shapes otherwise from the shape records,
 * whose loose edges are joined by chained. A feature the walk turns down throws Refused, which
 * ends the whole export.
 */
#include "tools/qvxrun/SceneExport.h"

#include "player/display/character/SCharacter.h"
#include "player/display/drawinglist/DrawingCommands.h"
#include "player/display/drawinglist/DrawingList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/SObjectAuxiliaryData.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/RColor.h"
#include "render/raster/primitives/ColorTransform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace coreplayer {

namespace {

using namespace rasterscene;

constexpr uint16_t kDefineShape3 = 32;
constexpr uint16_t kDefineShape4 = 83;
// Twips per pixel: a coordinate of 200 is 10 pixels.
constexpr double kTwips = 20;

// Thrown from deep inside the walk and caught only in exportVectorScene, so the helpers need no
// error returns.
struct Refused {
    std::string why;
};

[[noreturn]] void refuse(const std::string& why) { throw Refused { why }; }

// Twips of a node to stage pixels.
struct Mapping {
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty. Values stay in twips, and the
    // division to pixels happens only in pixels(), so mappings can be combined without scaling
    // twice.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;   // twips to twips

    static Mapping of(const render::MATRIX& m)
    {
        return { render::MATRIX::getA(m), render::MATRIX::getB(m), render::MATRIX::getC(m), render::MATRIX::getD(m), double(m.tx), double(m.ty) };
    }
    // This mapping applied after 'inner'.
    Mapping after(const Mapping& inner) const
    {
        // Order matters: the inner mapping's offset is transformed by this one. A parent scaling
        // by 2 and a child offset of 20 twips give an offset of 40, which is 2 pixels.
        return { a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d, b * inner.c + d * inner.d,
            a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty };
    }
    std::pair<double, double> pixels(double x, double y) const
    {
        return { (a * x + c * y + tx) / kTwips, (b * x + d * y + ty) / kTwips };
    }
    // The square root of the area factor, one number for line widths under uneven scaling: 2
    // across and 8 down give 4. The absolute value keeps mirrored nodes from producing a NaN.
    double scale() const { return std::sqrt(std::abs(a * d - b * c)); }
};

// The colour transforms from a node up to the root, innermost first.
using Tint = std::vector<const render::ColorTransform*>;

uint32_t tinted(uint32_t argb, const Tint& tint)
{
    // Applied in list order, so the node's own transform comes first and the root's last.
    for (const render::ColorTransform* t : tint)
        argb = render::ColorTransform::applyToColor(*t, argb);
    return argb;
}

// A solid colour source's 0xAARRGGBB, not premultiplied.
uint32_t solidOf(const render::RColor* source)
{
    if (!source || source->kind != render::ColorKind::Solid)
        refuse("a shape fill or line that is not a solid colour");
    const render::RPixel& p = source->color;
    const uint32_t a = p.alpha & 0xff;
    auto channel = [&](uint32_t v) {
        if (a > 254)
            return v & 0xff;
        // Undoes the alpha multiplication, rounding and capping at 255. With alpha 128 a stored 64
        // becomes (64 * 256 + 64) / 129 = 127. Dividing by a + 1 also keeps alpha 0 from dividing
        // by zero.
        return std::min<uint32_t>(255, (v * 256 + a / 2) / (a + 1));
    };
    return a << 24 | channel(p.red) << 16 | channel(p.green) << 8 | channel(p.blue);
}

// One straight or curved edge in pixels. A line also carries a control point, which chained
// ignores.
struct Edge {
    double x0, y0, cx, cy, x1, y1;
    bool line;
    // The control point stays put, because a quadratic curve run backwards has the same one.
    void reverse()
    {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
};

// Edges joined end to start into runs: each run is a Move then its edges,
// closed with Z when it ends where it began.
std::vector<Segment> chained(std::vector<Edge> edges)
{
    std::vector<Segment> path;
    std::vector<bool> used(edges.size(), false);
    // Finds edges by their start point. Points are compared exactly, which works because the same
    // twips put through the same mapping give the same doubles.
    std::multimap<std::pair<double, double>, size_t> starts;
    for (size_t i = 0; i < edges.size(); ++i)
        starts.emplace(std::pair { edges[i].x0, edges[i].y0 }, i);
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        size_t at = first;
        const double sx = edges[at].x0, sy = edges[at].y0;
        path.push_back({ Segment::Kind::Move, sx, sy });
        while (true) {
            used[at] = true;
            const Edge& e = edges[at];
            path.push_back(e.line ? Segment { Segment::Kind::Line, e.x1, e.y1 } : Segment { Segment::Kind::Quad, e.x1, e.y1, e.cx, e.cy });
            // A run closes the first time it returns to its start, even if unused edges also begin
            // there; those start runs of their own. Edges A-B, B-C, C-A become Move A, B, C, A,
            // Close.
            if (e.x1 == sx && e.y1 == sy) {
                path.push_back({ Segment::Kind::Close });
                break;
            }
            std::optional<size_t> next;
            auto [lo, hi] = starts.equal_range({ e.x1, e.y1 });
            for (auto it = lo; it != hi && !next; ++it) {
                if (!used[it->second])
                    next = it->second;
            }
            // No unused edge starts here, so the run is left open without a Close.
            if (!next)
                break;
            at = *next;
        }
    }
    return path;
}

// Holds no state of its own; mapping, tint and output list are passed down through the calls.
class Exporter {
public:
    // 'tint' is taken by value, so adding this node's transform does not leak into its siblings.
    // The list points into the nodes, which must outlive the walk.
    void node(SObject* n, const Mapping& parent, Tint tint, std::vector<Item>& out)
    {
        // Hidden nodes are skipped with their whole subtree before any check, so an unsupported
        // feature under one does not refuse the scene.
        if (!(n->flags() & SObject::kVisible))
            return;
        const SObjectAuxiliaryData& aux = n->aux();
        if ((n->flags() & SObject::kIsMask) || aux.maskPartner || aux.clipDepth)
            refuse("a mask or clip layer");
        if (aux.cacheSurface)
            refuse("a cached, filtered or 3D node");
        const Mapping m = parent.after(Mapping::of(n->matrix()));
        // Inserted at the front to keep the innermost transform first, as tinted expects.
        tint.insert(tint.begin(), &aux.colorTransform);
        std::vector<Item>* target = &out;
        if (aux.blendMode > SObjectAuxiliaryData::kNormalBlend) {
            Item group;
            group.isGroup = true;
            group.blend = aux.blendMode;
            out.push_back(std::move(group));
            // Points into the element just pushed, so nothing may be added to 'out' itself while
            // 'target' is in use. The node's own items and those of its children all go through
            // 'target', and so end up inside the group.
            target = &out.back().children;
        }
        std::vector<Item> own;
        switch (n->characterType()) {
        case kCharShape:
            if (n->drawingList())
                drawingList(*n->drawingList(), m, tint, own);
            else
                shape(*n, m, tint, own);
            break;
        case -1:   // a node without a character: the list's root
        case kCharSprite:
        case kCharScriptSprite:
        case kCharStageRoot:
            if (n->drawingList())
                drawingList(*n->drawingList(), m, tint, own);
            break;
        case kCharButton:
        case kCharBitmapNode:
        case kCharEditText:
            break;
        default:
            refuse("a node of character type " + std::to_string(n->characterType()));
        }
        // The node's own items go in before its children's, keeping the tree's back-to-front
        // order.
        for (Item& item : own)
            target->push_back(std::move(item));
        for (SObject* c = n->firstChild(); c; c = c->nextSibling())
            node(c, m, tint, *target);
    }

private:
    static Edge edgeOf(const render::QuadCurve& q, const Mapping& m)
    {
        auto [x0, y0] = m.pixels(q.anchor1.x, q.anchor1.y);
        auto [cx, cy] = m.pixels(q.control.x, q.control.y);
        auto [x1, y1] = m.pixels(q.anchor2.x, q.anchor2.y);
        return { x0, y0, cx, cy, x1, y1, q.isLine != 0 };
    }

    // The shape records in the node's twips; styles by index.
    void shape(SObject& n, const Mapping& m, const Tint& tint, std::vector<Item>& out)
    {
        SCharacter* c = n.character();
        if (!c || !c->data || c->dataLength <= 0)
            return;
        render::MATRIX identity;
        render::MATRIX::setIdentity(identity, true);
        ShapeParser p(dynamic_cast<ScriptPlayer*>(c->owner), c->data, 0, c->dataLength, identity);
        // These flags depend on the tag that defined the shape and are set before readStyles,
        // which reads the styles.
        p.colorsHaveAlpha = c->tagCode == kDefineShape3 || c->tagCode == kDefineShape4;
        p.extendedLines = c->tagCode == kDefineShape4;
        p.finishColors = false;
        if (p.readStyles() != 1)
            refuse("a shape whose styles do not read");
        // Edges are grouped by style index, where 0 means no style. The ordered maps make the
        // output run by rising index, with all fills ahead of all lines.
        std::map<int32_t, std::vector<Edge>> fills, lines;
        render::QuadCurve q;
        for (int r; (r = p.nextRecord(q)) != ShapeParser::kEndRecord;) {
            // Indices are resolved only after the last record, so one style table must serve the
            // whole shape; new style arrays would make the same index mean two things.
            if (r & 0x10)
                refuse("a shape with new style arrays");
            if (r != 0)
                continue;
            // An edge can border two fills. It is stored as drawn for fill1 and reversed for
            // fill0, so the edges of one fill run the same way round and can be joined end to
            // start. The line copy must be taken before the reversal.
            Edge e = edgeOf(q, m);
            if (p.fill1)
                fills[p.fill1].push_back(e);
            if (p.line)
                lines[p.line].push_back(e);
            if (p.fill0) {
                e.reverse();
                fills[p.fill0].push_back(e);
            }
        }
        if (p.failed())
            refuse("a shape whose records do not read");
        for (auto& [index, edges] : fills) {
            Item item;
            item.path = chained(edges);
            item.rule = 1;
            item.paint.color = tinted(solidOf(p.fillStyle(index)), tint);
            out.push_back(std::move(item));
        }
        for (auto& [index, edges] : lines) {
            const ShapeLineStyle& style = p.lineStyle(index);
            if (style.flags)
                refuse("an extended line style");
            Item item;
            item.path = chained(edges);
            item.filled = false;
            item.stroked = true;
            // The width is in the node's twips, so it is scaled like the geometry: 40 twips under
            // a mapping that doubles sizes give 4 pixels.
            item.stroke.width = style.width * m.scale() / kTwips;
            item.stroke.color = tinted(solidOf(style.color), tint);
            out.push_back(std::move(item));
        }
    }

    // Fills close each sub-path and are even-odd; the strokes drawn while a
    // fill is open come after it.
    void drawingList(const DrawingList& list, const Mapping& m, const Tint& tint, std::vector<Item>& out)
    {
        using namespace drawing;
        // At most one fill and one stroke are open at a time. Strokes finished while a fill is
        // open wait in pendingStrokes.
        std::optional<Item> fill, stroke;
        std::vector<Item> pendingStrokes;
        double penX = 0, penY = 0;
        auto endStroke = [&] {
            // A path of one segment is just its Move and draws nothing, so it is dropped.
            if (stroke && stroke->path.size() > 1)
                (fill ? pendingStrokes : out).push_back(std::move(*stroke));
            stroke.reset();
        };
        auto endFill = [&] {
            // The stroke must end while the fill is still set, so that it joins the pending ones
            // and lands after the fill in the output.
            endStroke();
            if (fill && fill->path.size() > 1)
                out.push_back(std::move(*fill));
            fill.reset();
            for (Item& s : pendingStrokes)
                out.push_back(std::move(s));
            pendingStrokes.clear();
        };
        Stroke lineStyle;
        bool lining = false;
        auto moveAll = [&](double x, double y) {
            auto [px, py] = m.pixels(x, y);
            if (fill) {
                // A new sub-path first closes the one before it, unless that is already closed or
                // the path is still empty.
                if (!fill->path.empty() && fill->path.back().kind != Segment::Kind::Close)
                    fill->path.push_back({ Segment::Kind::Close });
                fill->path.push_back({ Segment::Kind::Move, px, py });
            }
            // A move splits strokes into separate items, while the fill keeps all its sub-paths in
            // one item so that the even-odd rule works across them.
            endStroke();
            if (lining) {
                stroke.emplace();
                stroke->filled = false;
                stroke->stroked = true;
                stroke->stroke = lineStyle;
                stroke->path.push_back({ Segment::Kind::Move, px, py });
            }
            penX = x;
            penY = y;
        };
        auto segment = [&](const Segment& s) {
            if (fill) {
                if (fill->path.empty()) {
                    auto [px, py] = m.pixels(penX, penY);
                    fill->path.push_back({ Segment::Kind::Move, px, py });
                }
                fill->path.push_back(s);
            }
            if (lining) {
                if (!stroke) {
                    auto [px, py] = m.pixels(penX, penY);
                    stroke.emplace();
                    stroke->filled = false;
                    stroke->stroked = true;
                    stroke->stroke = lineStyle;
                    stroke->path.push_back({ Segment::Kind::Move, px, py });
                }
                stroke->path.push_back(s);
            }
        };
        Command c;
        for (uint32_t offset = 0; list.read(offset, c);) {
            switch (c.kind()) {
            case kSolidFill:
                endFill();
                if (!c.byte(Offset::kNoFill)) {
                    fill.emplace();
                    fill->rule = 1;
                    // Alpha is stored in hundredths: 12800 becomes 128, and results above 255 are
                    // capped.
                    const uint32_t alpha = uint32_t(std::lround(c.half(Offset::kSolidAlpha) / 100.0));
                    fill->paint.color = tinted(std::min<uint32_t>(alpha, 255) << 24 | (c.word(Offset::kSolidColor) & 0xffffff), tint);
                }
                break;
            case kGradientFill:
                endFill();
                if (!c.byte(Offset::kNoFill)) {
                    fill.emplace();
                    fill->rule = 1;
                    fill->paint = gradient(list, c, m, tint);
                }
                break;
            case kEndFill:
                endFill();
                break;
            case kLineStyle: {
                // An open stroke keeps the style it was started with, so it has to end before the
                // style changes.
                endStroke();
                lining = !c.byte(Offset::kNoLine) && c.half(Offset::kWidth) > 0;
                if ((c.half(Offset::kStyleFlags) & Style::kScaleMask) != Style::kScaleNormal)
                    refuse("a line style that does not scale normally");
                const uint32_t alpha = uint32_t(std::lround(c.half(Offset::kLineAlpha) / 100.0));
                lineStyle = Stroke();
                lineStyle.width = c.half(Offset::kWidth) * m.scale() / kTwips;
                lineStyle.color = tinted(std::min<uint32_t>(alpha, 255) << 24 | (c.word(Offset::kLineColor) & 0xffffff), tint);
                lineStyle.flags = c.half(Offset::kStyleFlags) & (Stroke::kCapsNone | Stroke::kCapsSquare | Stroke::kJoinMask | Stroke::kPixelHinting);
                // The miter limit is stored times 256, so 768 means 3; the result is held between
                // 1 and 255.
                lineStyle.miterLimit = std::clamp(c.half(Offset::kMiter) / 256.0, 1.0, 255.0);
                break;
            }
            case kMove:
                moveAll(c.coordinate(Offset::kX), c.coordinate(Offset::kY));
                break;
            case kLine: {
                penX = c.coordinate(Offset::kX);
                penY = c.coordinate(Offset::kY);
                auto [px, py] = m.pixels(penX, penY);
                segment({ Segment::Kind::Line, px, py });
                break;
            }
            case kCurve: {
                auto [cx, cy] = m.pixels(c.coordinate(4), c.coordinate(8));
                penX = c.coordinate(12);
                penY = c.coordinate(16);
                auto [px, py] = m.pixels(penX, penY);
                segment({ Segment::Kind::Quad, px, py, cx, cy });
                break;
            }
            case kMarker:
                break;
            default:
                refuse("a drawing command of kind " + std::to_string(c.kind()));
            }
        }
        // The list may end without an end-fill command, so whatever is still open is written out
        // here.
        endFill();
    }

    // Converts a linear gradient to a start and an end point in pixels plus tinted stops. The
    // gradient square spans -16384 to 16384 in its own units, and the value changes along x only.
    static Paint gradient(const DrawingList& list, const drawing::Command& c, const Mapping& m, const Tint& tint)
    {
        using namespace drawing;
        if (c.half(Offset::kGradientKind) != 1)
            refuse("a radial gradient fill");
        const render::MATRIX* record = list.matrixRecord(c.word(Offset::kFillMatrix));
        const render::GradientRecord* stops = list.gradientRecord(c.word(Offset::kGradientRecord));
        const uint32_t options = c.word(Offset::kGradientOptions);
        if (!record || !stops || (options & (GradientOptions::kLinearRgb | GradientOptions::kReflect | GradientOptions::kRepeat)))
            refuse("a gradient fill other than a padded RGB linear one");
        // Gradient space to stage pixels; the gradient's value is the x of
        // the inverse image, so it runs along the inverse's first row.
        const Mapping g = m.after(Mapping::of(*record));
        const double det = g.a * g.d - g.b * g.c;
        // A zero determinant means no inverse exists, and the divisions below would fail.
        if (det == 0)
            refuse("a degenerate gradient matrix");
        // d(value)/d(pixel) for value = x of the inverse mapping, in pixels.
        const double ux = g.d / det * kTwips, uy = -g.c / det * kTwips;
        const double length2 = ux * ux + uy * uy;
        auto [x0, y0] = g.pixels(-16384, 0);
        Paint p;
        p.kind = Paint::Kind::Linear;
        p.geometry[0] = x0;
        p.geometry[1] = y0;
        // Steps from the start along the direction in which the value grows, far enough to gain
        // 32768. For an identity mapping ux is 20 and length2 is 400, so the end lies 1638.4
        // pixels to the right, from -819.2 to 819.2. Under skew this differs from the image of the
        // far edge's midpoint, but it keeps the colour bands at the right angle.
        p.geometry[2] = x0 + ux * 32768 / length2;
        p.geometry[3] = y0 + uy * 32768 / length2;
        for (int32_t i = 0; i < stops->count; ++i)
            p.stops.push_back({ stops->ratios[i], tinted(stops->colors[i], tint) });
        return p;
    }
};

} // namespace

// Returns true with a filled scene, or false with 'error' set. After a refusal 'out' may still
// hold the items made so far, so go by the return value.
bool exportVectorScene(SObject* root, int32_t width, int32_t height, uint32_t background, Scene& out, std::string& error)
{
    out = Scene();
    out.width = width;
    out.height = height;
    out.format = 2;
    out.antialias = 4;
    out.hasBackground = true;
    // The background is made opaque whatever alpha was passed in: 0x00123456 becomes 0xff123456.
    out.background = 0xff000000u | (background & 0xffffff);
    // No root is not an error: the scene is just the background.
    if (!root)
        return true;
    try {
        Exporter exporter;
        exporter.node(root, Mapping(), {}, out.items);
    } catch (const Refused& r) {
        error = "the stage is not a vector scene: " + r.why;
        return false;
    }
    return true;
}

} // namespace coreplayer
