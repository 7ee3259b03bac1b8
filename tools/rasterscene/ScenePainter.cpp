/*
 * Paints a scene into a CPU pixel store and returns a copy of the store's bytes. The public entry
 * points differ in the host and clip rectangles they supply and meet in paintSceneWith, which
 * attaches the store to a raster context, sets the background and has a Painter turn the items
 * into edges and colours. Those reach the context as pointers into the Painter, so the flush that
 * draws them must run while the Painter is alive.
 */
#include "tools/rasterscene/ScenePainter.h"

#include "base/SpinLock.h"
#include "platform/threads/BackgroundThreadManager.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/stroke/Stroker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace rasterscene {

namespace {

// Shared by the pixel stores and the worker pools made in this code.
base::SpinLock g_storeLock;

// Answers the rasteriser's questions about its surroundings. The ramp cache lives here, so it
// carries over between paints made with the same host; the pool is borrowed and may be null.
struct SceneHost final : render::RasterHost {
    int32_t version = 14;
    render::GradientRampCache ramps;
    platform::BackgroundThreadManager* pool = nullptr;
    int32_t contentVersion() const override { return version; }
    bool isVersion8Content() const override { return version >= 8; }
    void abortContent() override { }
    render::GradientRampCache* gradientRampCache() override { return &ramps; }
    platform::BackgroundThreadManager* backgroundThreads() override { return pool; }
};

struct P {
    double x, y;
};

// Edges of one shape, in sub-samples.
class PathEdges {
public:
    // 'size' is the number of sub-samples along one side of a pixel: at size 4, x = 2.5 becomes
    // 10.
    PathEdges(std::deque<render::REdge>& edges, render::RColor* colour, uint8_t rule, int32_t size)
        : m_edges(edges), m_colour(colour), m_rule(rule), m_size(size)
    {
    }

    void line(P a, P b)
    {
        render::SPOINT p = toSub(a), q = toSub(b);
        int8_t direction;
        if (!orient(p, q, direction))
            return;
        render::REdge& e = add(direction);
        e.anchor1 = p;
        e.anchor2 = q;
        // A straight edge still gets a control point, the middle of its ends.
        e.control = { (p.x + q.x) >> 1, (p.y + q.y) >> 1 };
        e.isLine = 1;
    }

    void quad(P a, P c, P b)
    {
        // Split where y turns, so that each piece is monotonic.
        double denominator = a.y - 2 * c.y + b.y;
        // A zero denominator means y changes evenly along the curve, so it has no turn.
        if (denominator != 0) {
            // The parameter at which y stops changing. For y values 0, 10, 0 it is -10 / -20 =
            // 0.5, and the curve is cut at its peak, y = 5. Outside 0..1 the turn is not on this
            // piece.
            double t = (a.y - c.y) / denominator;
            if (t > 0 && t < 1) {
                P ac = lerp(a, c, t), cb = lerp(c, b, t), m = lerp(ac, cb, t);
                monotone(a, ac, m, 0);
                monotone(m, cb, b, 0);
                return;
            }
        }
        monotone(a, c, b, 0);
    }

    render::REdge* first() { return m_first; }

private:
    static P lerp(P a, P b, double t) { return { a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t }; }

    render::SPOINT toSub(P p) const
    {
        return { int32_t(std::lround(p.x * m_size)), int32_t(std::lround(p.y * m_size)) };
    }

    void monotone(P a, P c, P b, int depth)
    {
        // A curved edge spans at most 256 sub-sample rows.
        if (std::fabs(b.y - a.y) * m_size > render::REdge::kMaxCurveRows - 2 && depth < 24) {
            P ac = lerp(a, c, 0.5), cb = lerp(c, b, 0.5), m = lerp(ac, cb, 0.5);
            monotone(a, ac, m, depth + 1);
            monotone(m, cb, b, depth + 1);
            return;
        }
        render::SPOINT p = toSub(a), k = toSub(c), q = toSub(b);
        int8_t direction;
        if (!orient(p, q, direction))
            return;
        // Rounding can push the control point just past an end, and the piece would then no longer
        // be monotonic. orient has put p above q, as clamp needs its bounds in order. The control
        // point itself needs no swap, being the same in both directions.
        k.y = std::clamp(k.y, p.y, q.y);
        render::QuadCurve curve;
        curve.anchor1 = p;
        curve.control = k;
        curve.anchor2 = q;
        render::REdge& e = add(direction);
        e.anchor1 = p;
        e.anchor2 = q;
        e.control = k;
        // A nearly flat piece is stored as a line, with the same midpoint control that line()
        // gives.
        e.isLine = render::QuadCurve::flatness(curve) < 2 ? 1 : 0;
        if (e.isLine)
            e.control = { (p.x + q.x) >> 1, (p.y + q.y) >> 1 };
    }

    // Puts the ends top first; false for a horizontal edge (none is made).
    static bool orient(render::SPOINT& p, render::SPOINT& q, int8_t& direction)
    {
        // The direction remembers which way the edge ran, for the winding count of the non-zero
        // rule: an edge from y = 8 up to y = 2 is stored as 2 to 8 with direction -1.
        direction = 1;
        if (p.y > q.y) {
            std::swap(p, q);
            direction = -1;
        }
        return p.y != q.y;
    }

    render::REdge& add(int8_t direction)
    {
        // Chains the edges in the order they are made. A deque keeps its elements in place when it
        // grows at the end, so the pointers in the chain stay valid; in a vector they would not.
        render::REdge& e = m_edges.emplace_back();
        e.color1 = m_colour;
        e.rule = m_rule;
        e.direction = direction;
        if (m_last)
            m_last->next = &e;
        else
            m_first = &e;
        m_last = &e;
        return e;
    }

    std::deque<render::REdge>& m_edges;
    render::RColor* m_colour;
    uint8_t m_rule;
    int32_t m_size;
    render::REdge* m_first = nullptr;
    render::REdge* m_last = nullptr;
};

// Feeds a path to the builder, closing for the fill each sub-path that a Move began. After a Close
// the pen is already at the start, so the extra closing line has no height and is dropped; 'open'
// therefore need not be cleared.
void buildEdges(const Item& shape, PathEdges& builder)
{
    P start {}, at {};
    bool open = false;
    for (const Segment& s : shape.path) {
        switch (s.kind) {
        case Segment::Kind::Move:
            if (open)
                builder.line(at, start);
            start = at = { s.x, s.y };
            open = true;
            break;
        case Segment::Kind::Line:
            builder.line(at, { s.x, s.y });
            at = { s.x, s.y };
            break;
        case Segment::Kind::Quad:
            builder.quad(at, { s.cx, s.cy }, { s.x, s.y });
            at = { s.x, s.y };
            break;
        case Segment::Kind::Close:
            builder.line(at, start);
            at = start;
            break;
        }
    }
    if (open)
        builder.line(at, start);
}

// Rounds as PathEdges::toSub does, so a stroke follows the same grid points as the fill.
render::SPOINT subsamplesOf(double x, double y, int32_t size)
{
    return { int32_t(std::lround(x * size)), int32_t(std::lround(y * size)) };
}

// The stroker's strokes along a path: one per sub-path; a sub-path that is
// a lone move draws its dot, one closed with Z ends where it began.
void strokePath(const Item& shape, render::Stroker& stroker, render::RColor* colour, int32_t size)
{
    // A hairline keeps at least one sub-sample: 0.1 pixel at size 4 rounds to 0 and is raised to
    // 1.
    int32_t width = std::max(int32_t(std::lround(shape.stroke.width * size)), 1);
    render::SPOINT start {}, at {};
    bool open = false;
    auto segment = [&](render::SPOINT to, const render::SPOINT* control) {
        render::QuadCurve q;
        if (control)
            render::QuadCurve::setCurve(q, at, *control, to);
        else
            render::QuadCurve::setLine(q, at, to);
        stroker.addSegment(q);
        at = to;
    };
    for (const Segment& s : shape.path) {
        switch (s.kind) {
        case Segment::Kind::Move:
            if (open)
                stroker.endStroke();
            stroker.beginStroke(width, colour);
            start = at = subsamplesOf(s.x, s.y, size);
            stroker.penPoint = start;
            open = true;
            break;
        case Segment::Kind::Line:
            segment(subsamplesOf(s.x, s.y, size), nullptr);
            break;
        case Segment::Kind::Quad: {
            render::SPOINT control = subsamplesOf(s.cx, s.cy, size);
            segment(subsamplesOf(s.x, s.y, size), &control);
            break;
        }
        case Segment::Kind::Close:
            // Skipped when the path has already returned to its start, which avoids a segment of
            // no length.
            if (at != start)
                segment(start, nullptr);
            stroker.endStroke();
            // A new stroke begins at once, for segments that follow the Close without a Move.
            // 'open' stays true, so the next Move or the end of the path ends it.
            stroker.beginStroke(width, colour);
            break;
        }
    }
    if (open)
        stroker.endStroke();
}

// The inverse of the gradient matrix (gradient square +-16384 onto pixels),
// taking (x * 256, y * 256) into gradient space * 256, in fixed form.
render::MATRIX gradientInverse(const Paint& paint)
{
    double a, b, c, d, tx, ty;
    if (paint.kind == Paint::Kind::Linear) {
        // The gradient's x axis is laid from the first point to the second and its y axis at right
        // angles with the same scale. From (0, 0) to (100, 0), a is 100 / 32768 and tx is 50, so
        // gradient x = -16384 lands on pixel 0 and 16384 on pixel 100.
        double dx = paint.geometry[2] - paint.geometry[0], dy = paint.geometry[3] - paint.geometry[1];
        a = dx / 32768;
        b = dy / 32768;
        c = -dy / 32768;
        d = dx / 32768;
        tx = (paint.geometry[0] + paint.geometry[2]) / 2;
        ty = (paint.geometry[1] + paint.geometry[3]) / 2;
    } else {
        // The circle's radius corresponds to 16384 gradient units. The focal point plays no part
        // here; setupPaint passes it on separately.
        double s = paint.geometry[2] / 16384;
        a = d = s;
        b = c = 0;
        tx = paint.geometry[0];
        ty = paint.geometry[1];
    }
    double det = a * d - b * c;
    if (det == 0)
        det = 1e-12;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    double itx = -(ia * tx + ic * ty), ity = -(ib * tx + id * ty);
    render::MATRIX m;
    m.type = render::MATRIX::kFixed;
    // Clamped before the cast, because converting an out-of-range double to int32_t is undefined.
    // A radius of 0.25 gives a scale of 65536, which is 2^32 in 16.16 and is held at 2147483647.
    auto fixed = [](double v) { return int32_t(std::clamp(std::nearbyint(v * 65536), -2147483648.0, 2147483647.0)); };
    m.fx = { fixed(ia), fixed(ib), fixed(ic), fixed(id) };
    // The offset is scaled by 256 to match the incoming coordinates, which already carry that
    // factor.
    m.tx = int32_t(std::clamp(std::nearbyint(itx * 256), -2147483648.0, 2147483647.0));
    m.ty = int32_t(std::clamp(std::nearbyint(ity * 256), -2147483648.0, 2147483647.0));
    return m;
}

// The inverse of a bitmap's placement: target pixels to bitmap 16.16.
render::MATRIX bitmapInverse(const Paint& paint)
{
    const double* m = paint.matrix;
    double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0)
        det = 1e-12;
    double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    // Here the offset is kept in 16.16, unlike the gradient's. A bitmap doubled in size and moved
    // to x = 10 gives ia = 0.5 and itx = -5, so target pixel 10 reads bitmap column 0.
    double itx = -(ia * m[4] + ic * m[5]), ity = -(ib * m[4] + id * m[5]);
    auto fixed = [](double v) { return int32_t(std::clamp(std::nearbyint(v * 65536), -2147483648.0, 2147483647.0)); };
    render::MATRIX inverse;
    inverse.type = render::MATRIX::kFixedInverse;
    inverse.fx = { fixed(ia), fixed(ib), fixed(ic), fixed(id) };
    inverse.tx = fixed(itx);
    inverse.ty = fixed(ity);
    return inverse;
}

// Sets the colour up from the paint. For bitmaps and gradients the inverse matrix is written after
// the render setup call, since it goes into the data which that call attaches to the colour.
void setupPaint(render::RColor& colour, const Paint& paint)
{
    if (paint.kind == Paint::Kind::Bitmap) {
        render::setupBitmap(colour, nullptr, paint.bitmap, render::MATRIX(), !paint.repeat, paint.smooth);
        // The bitmap data is touched only if the setup did make this a bitmap colour.
        if (colour.kind == render::ColorKind::Bitmap)
            render::bitmapDataOf(colour).inverse = bitmapInverse(paint);
        return;
    }
    if (paint.kind == Paint::Kind::Solid) {
        uint32_t v = paint.color;
        render::RColor::setupSolid(colour, nullptr, int32_t((v >> 16) & 0xff), int32_t((v >> 8) & 0xff), int32_t(v & 0xff),
            int32_t(v >> 24));
        return;
    }
    render::GradientRecord record;
    record.count = uint8_t(paint.stops.size());
    for (size_t i = 0; i < paint.stops.size(); ++i) {
        record.ratios[i] = uint8_t(paint.stops[i].ratio);
        record.colors[i] = paint.stops[i].color;
    }
    // Spread is 0, 4 or 8, which leaves bit 0 for linear RGB: reflect in linear RGB is 5.
    uint8_t flags = uint8_t(paint.spread | (paint.linearRGB ? 1 : 0));
    // In 1/256 of the radius; 1.0 would be 256 and is held at 255, while -1.0 stays -256.
    int32_t focal = std::clamp(int32_t(std::lround(paint.focal * 256)), -256, 255);
    render::MATRIX fill;
    render::setupGradient(colour, nullptr, paint.kind == Paint::Kind::Linear, flags, focal, fill, record);
    static_cast<render::GradientData*>(colour.kindData)->inverse = gradientInverse(paint);
}

// Turns items into shapes of the context and owns what they point to: edges, stroke edges, colours
// and the blend stack.
class Painter {
public:
    explicit Painter(render::RasterContext& context) : m_context(context) { }

    void items(const std::vector<Item>& list)
    {
        for (const Item& item : list) {
            // A group gets its own layer even in normal mode; a single shape gets one only for
            // another blend mode.
            if (item.isGroup || item.blend != kBlendNormalMode) {
                int32_t depth = m_stack.count;
                m_stack.push(item.blend, nullptr);
                m_context.nextLayer(&m_stack);
                if (item.isGroup)
                    items(item.children);
                else
                    shape(item);
                // Pops back to the depth found on entry, so that the items after this one see the
                // stack as it was.
                while (m_stack.count > depth)
                    m_stack.pop();
            } else {
                shape(item);
            }
        }
    }

private:
    static constexpr uint8_t kBlendNormalMode = 1;

    void shape(const Item& item)
    {
        if (item.filled) {
            render::RColor* colour = newColour(item.paint);
            PathEdges builder(m_edges, colour, item.rule, m_context.settings().antialias);
            buildEdges(item, builder);
            // A path with only horizontal edges, or none, yields no chain and adds no shape. An
            // empty stack is passed as null.
            if (builder.first())
                m_context.addShape(builder.first(), colour, 0, m_stack.count ? &m_stack : nullptr);
        }
        if (item.stroked) {
            Paint line;
            line.color = item.stroke.color;
            render::RColor* colour = newColour(line);
            render::EdgeDisplayState display;
            display.antialias = m_context.settings().antialias;
            // Miter limit in 1/256 steps: the default 3 becomes 768. The clamp keeps it at 1 or
            // more and within 16 bits.
            uint16_t miter = uint16_t(std::clamp(std::lround(item.stroke.miterLimit * 256), 256L, 0xffffL));
            render::Stroker stroker(m_strokeEdges, m_context.target().host, &display, item.stroke.flags, miter);
            strokePath(item, stroker, colour, m_context.settings().antialias);
            if (stroker.edges())
                m_context.addShape(stroker.edges(), colour, 0, m_stack.count ? &m_stack : nullptr);
        }
    }

    render::RColor* newColour(const Paint& paint)
    {
        auto colour = std::make_unique<render::RColor>();
        setupPaint(*colour, paint);
        render::RColor::buildCache(*colour, &m_context);
        // The vector holds pointers to the colours, so the addresses given to edges and shapes
        // survive its growth.
        m_colours.push_back(std::move(colour));
        return m_colours.back().get();
    }

    render::RasterContext& m_context;
    render::FilterList m_stack;
    std::deque<render::REdge> m_edges;
    render::RasterPool m_strokeEdges;
    std::vector<std::unique_ptr<render::RColor>> m_colours;
};

} // namespace

// Reads one pixel as 0xAARRGGBB. The caller must keep x and y inside the picture, as neither is
// checked.
uint32_t PaintResult::pixel(int32_t x, int32_t y) const
{
    const uint8_t* row = pixels.data() + size_t(y) * size_t(rowBytes);
    if (format == 0) {
        uint16_t v;
        std::memcpy(&v, row + x * 2, 2);
        // Widens 5 bits to 8: 31 becomes 255, 1 becomes 15 and 0 stays 0. The 16-bit format is
        // reported as opaque.
        auto expand = [](uint32_t c) { return c ? c * 8 + 7 : 0; };
        return 0xff000000u | expand((v >> 10) & 31) << 16 | expand((v >> 5) & 31) << 8 | expand(v & 31);
    }
    uint32_t v;
    std::memcpy(&v, row + x * 4, 4);
    return v;
}

std::unique_ptr<platform::BackgroundThreadManager> makeWorkerPool(int32_t workers)
{
    // Without workers there is no pool, and the host passes on null.
    if (workers <= 0)
        return nullptr;
    return std::make_unique<platform::BackgroundThreadManager>(g_storeLock, workers + 1);
}

PaintResult paintScene(const Scene& scene, platform::BackgroundThreadManager* workers, int32_t paints)
{
    // Declared before the host, so a pool made here outlives the host that points to it. A pool
    // from the caller is used as it is, and scene.workers is then ignored.
    std::unique_ptr<platform::BackgroundThreadManager> own;
    if (!workers) {
        own = makeWorkerPool(scene.workers);
        workers = own.get();
    }
    SceneHost host;
    host.version = scene.contentVersion;
    host.pool = workers;
    return paintScene(scene, host, paints);
}

namespace {

// Paints the scene 'paints' times, clipped to each of 'rects' in turn when
// there are any.
PaintResult paintSceneWith(const Scene& scene, render::RasterHost& host, int32_t paints, const std::vector<std::array<int32_t, 4>>& rects)
{
    render::CpuPixelStore store(g_storeLock, scene.width, scene.height, scene.format);
    PaintResult result;
    result.width = scene.width;
    result.height = scene.height;
    result.format = scene.format;
    // On a failed lock the result has its size and format but an empty pixel buffer.
    if (!store.lock(nullptr, 0))
        return result;
    {
        render::RasterContext context(&host);
        const int32_t clips = std::max<int32_t>(1, int32_t(rects.size()));
        // At least one pass is made even for paints of 0. With 2 paints and 3 rectangles there are
        // 6 passes, over rectangles 0, 1, 2, 0, 1, 2.
        for (int32_t i = 0; i < std::max(paints, 1) * clips; ++i) {
            render::SRECT clip;
            if (!rects.empty()) {
                const std::array<int32_t, 4>& r = rects[size_t(i % clips)];
                // The two middle numbers change places between the caller's array and SRECT.
                clip = { r[0], r[2], r[1], r[3] };
            }
            // The target is attached first, with the anti-alias size that the Painter reads back
            // from the context to scale its edges.
            context.attachTarget(&store, rects.empty() ? nullptr : &clip, scene.antialias);
            context.resetEdges();
            context.setBackground(scene.background, !scene.hasBackground, nullptr, 0);
            // A new Painter for each pass, destroyed only after the flush below has used its edges
            // and colours.
            Painter painter(context);
            painter.items(scene.items);
            context.flush();
        }
        result.workersUsed = context.lastPaintWorkers();
        context.releaseBackgroundCaches();
    }
    result.rowBytes = store.getRowBytes();
    const uint8_t* base = store.getPixels();
    // Copied while the store is still locked, whole rows at a time with any padding, which is why
    // pixel() steps by rowBytes.
    result.pixels.assign(base, base + size_t(result.rowBytes) * size_t(scene.height));
    store.unlock(false);
    return result;
}

} // namespace

PaintResult paintSceneInRects(const Scene& scene, const std::vector<std::array<int32_t, 4>>& rects)
{
    // No pool is set, so these paints run without workers whatever the scene asks for.
    SceneHost host;
    host.version = scene.contentVersion;
    return paintSceneWith(scene, host, 1, rects);
}

// The content version and the pool come from the caller's host; the scene's own contentVersion and
// workers are not read on this path.
PaintResult paintScene(const Scene& scene, render::RasterHost& host, int32_t paints)
{
    return paintSceneWith(scene, host, paints, {});
}

} // namespace rasterscene
