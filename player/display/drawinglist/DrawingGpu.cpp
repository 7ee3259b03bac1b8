/*
 * Converts a drawing list into paths for the renderer, each carrying its own tables of fills and
 * strokes. Conversion sends the geometry to the sink while collecting fills and strokes beside it;
 * flush ends the sink's path and moves both tables into it. The sink selects them by numbers
 * counted from 1, with 0 for none, so the tables must be cleared whenever a path ends. The current
 * fill and line style are kept as commands, which lets restart register them again in the next
 * path.
 */
#include "player/display/drawinglist/DrawingGpu.h"

#include "player/display/drawinglist/DrawingList.h"
#include "render/raster/primitives/CubicCurve.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace coreplayer {

using namespace drawing;

namespace {

// Limits both the fills and the stroke-only moves gathered into one path before a new one is
// started.
constexpr int32_t kMaxFillsPerPath = 513;
constexpr float kCubicTolerance = 4;
constexpr float kCubicErrorScale = 0.2f;
constexpr float kMaxFocal = 0.9765625f;

// Works on a copy, so the list's record keeps its own form. A missing record gives a default
// matrix.
render::MATRIX floatCopy(const render::MATRIX* m)
{
    render::MATRIX out = m ? *m : render::MATRIX();
    if (!out.isFloat())
        render::MATRIX::toFloat(out);
    return out;
}

int32_t roundToInt(float v)
{
    return int32_t(std::lround(v));
}

class Conversion {
public:
    Conversion(const DrawingList& list, render::GpuPathSink& sink, PathEntrySender* sender)
        : m_list(list), m_sink(sink), m_sender(sender), m_result(std::make_unique<GpuPaths>())
    {
    }

    std::unique_ptr<GpuPaths> run();

private:
    void flush();
    void newPath()
    {
        flush();
        m_sink.begin(0, 0);
    }
    // The fill is appended first, so the new size is its number: the first fill of a path is 1.
    // The flag handed over is the current m_fillFlag, which therefore has to be set before this
    // call.
    void registerFill()
    {
        if (!m_fill)
            return;
        m_fills.push_back(gpuFillFromCommand(m_list, *m_fill));
        m_sink.setFill0(int32_t(m_fills.size()), m_fillFlag != 0);
    }
    void registerStroke()
    {
        if (!m_style)
            return;
        m_strokes.push_back(gpuStrokeFromLineStyle(m_list, *m_style, m_lineFill ? &*m_lineFill : nullptr));
        m_sink.setLine(int32_t(m_strokes.size()));
    }
    // Starts a new path that goes on in the same fill and line style, since newPath emptied both
    // tables.
    void restart()
    {
        newPath();
        registerFill();
        registerStroke();
    }
    // Unlike closeFill in the edge builder, this also moves the current point back to the start.
    void closeSubpath()
    {
        if (m_current != m_start) {
            m_sink.lineTo(m_start.x, m_start.y);
            m_current = m_start;
        }
    }
    // The number of the fill registered last, or 0 without a fill.
    int32_t fillIndex() const { return m_fill ? int32_t(m_fills.size()) : 0; }
    int32_t strokeIndex() const { return m_style ? int32_t(m_strokes.size()) : 0; }

    void move(const Command& c);
    void cubic(const Command& c);
    void lineStyle(const Command& c);
    void endFill();
    void path(const Command& c);
    void triangles(const Command& c);
    void fill(const Command& c);

    const DrawingList& m_list;
    render::GpuPathSink& m_sink;
    PathEntrySender* m_sender;
    std::unique_ptr<GpuPaths> m_result;
    std::optional<Command> m_fill;
    std::optional<Command> m_style;
    std::optional<Command> m_lineFill;
    render::SPOINT m_start;
    render::SPOINT m_current;
    int32_t m_begun = 0;
    // 1 while plain pen commands are drawn, 2 after a path or triangles command. A continuing path
    // may join the open path only in state 2.
    int32_t m_state = 1;
    int32_t m_moves = 0;
    // Fills are even-odd (1) unless a non-zero path entry says otherwise.
    int32_t m_fillFlag = 1;
    // Remembers that a fill ended, so that the next one is still counted against the limit
    // although m_fill is empty.
    bool m_fillEnded = false;
    std::vector<std::unique_ptr<render::GpuFill>> m_fills;
    std::vector<std::unique_ptr<render::GpuStroke>> m_strokes;
};

// The sink is opened here and closed by the final flush; in between, newPath pairs each end with a
// new begin. The result is moved out, so an object can run once.
std::unique_ptr<GpuPaths> Conversion::run()
{
    m_sink.begin(0, 0);
    uint32_t offset = 0;
    Command c;
    while (m_list.read(offset, c)) {
        const uint8_t kind = c.kind();
        if (kind == kMove || kind == kLine || kind == kCurve || kind == kCubic) {
            // The geometry of a path or triangles command is kept apart from pen commands: the
            // first one after it starts a new path with the same fill and stroke.
            if (m_state == 2)
                restart();
            m_state = 1;
        }
        switch (kind) {
        case kMove:
            move(c);
            break;
        case kLine:
            m_current = { c.coordinate(Offset::kX), c.coordinate(Offset::kY) };
            m_sink.lineTo(m_current.x, m_current.y);
            break;
        case kCurve:
            m_sink.curveTo(c.coordinate(4), c.coordinate(8), c.coordinate(12), c.coordinate(16));
            m_current = { c.coordinate(12), c.coordinate(16) };
            break;
        case kCubic:
            cubic(c);
            break;
        case kLineStyle:
            lineStyle(c);
            break;
        case kEndFill:
            endFill();
            break;
        case kPath:
            path(c);
            break;
        case kTriangles:
            triangles(c);
            break;
        case kSolidFill:
        case kGradientFill:
        case kBitmapFill:
        case kShaderFill:
            fill(c);
            break;
        default:
            break;
        }
    }
    flush();
    return std::move(m_result);
}

void Conversion::move(const Command& c)
{
    // The contour is closed even for a hidden move, which then leaves the current point alone.
    if (m_fill)
        closeSubpath();
    if (c.byte(Offset::kHidden))
        return;
    // Each visible move under a line style registers the stroke again, so without a fill the moves
    // are what make the table grow. Moves 1 to 513 are counted; the 514th starts a new path and
    // sets the count back to 0.
    if (m_style && !m_fill) {
        if (m_moves < kMaxFillsPerPath) {
            ++m_moves;
        } else {
            restart();
            m_moves = 0;
        }
    }
    registerStroke();
    m_start = m_current = { c.coordinate(Offset::kX), c.coordinate(Offset::kY) };
    m_sink.moveTo(m_start.x, m_start.y);
}

void Conversion::cubic(const Command& c)
{
    const float points[8] = { float(m_current.x), float(m_current.y), float(c.coordinate(4)), float(c.coordinate(8)),
        float(c.coordinate(12)), float(c.coordinate(16)), float(c.coordinate(20)), float(c.coordinate(24)) };
    render::CubicQuads quads;
    render::MATRIX error;
    // The error is measured under this constant scale, so the number of pieces does not depend on
    // the matrix the drawing is shown with.
    render::MATRIX::setScaleFloat(kCubicErrorScale, kCubicErrorScale, error);
    render::resetCubicQuads(quads, error);
    render::cubicToQuads(points, 0, kCubicTolerance, quads);
    for (int32_t i = 0; i < quads.pieces(); ++i) {
        const render::FloatPoint& q = quads.control(i);
        const render::FloatPoint& e = quads.end(i);
        m_sink.curveTo(roundToInt(q.x), roundToInt(q.y), roundToInt(e.x), roundToInt(e.y));
    }
    // Uses the command's end point rather than the rounded end of the last piece.
    m_current = { c.coordinate(20), c.coordinate(24) };
}

// Deselects the old line and forgets its line fill before the new style is looked at, so a command
// with no line simply ends stroking. The path itself goes on.
void Conversion::lineStyle(const Command& c)
{
    if (m_style) {
        m_sink.setLine(0);
        m_style.reset();
        m_lineFill.reset();
    }
    if (c.byte(Offset::kNoLine))
        return;
    m_style = c;
    registerStroke();
}

// Closes the contour while the fill is still selected, then selects none. The move afterwards
// begins a separate sub-path, so later segments do not continue the filled one.
void Conversion::endFill()
{
    if (!m_fill)
        return;
    closeSubpath();
    m_sink.setFill0(0, true);
    m_fill.reset();
    m_fillEnded = true;
    m_sink.moveTo(m_current.x, m_current.y);
    m_fillFlag = 1;
}

void Conversion::path(const Command& c)
{
    const render::PathEntry entry = DrawingList::pathEntry(c);
    // Has to precede registerFill, which passes the flag to the sink. Winding 2 gives 0, the
    // non-zero rule; other values give 1, even-odd.
    m_fillFlag = entry.winding == 2 ? 0 : 1;
    // A continuing entry joins the open path if nothing was drawn with the pen since the last
    // entry; otherwise it gets a path of its own.
    if (!(entry.continues && m_state == 2)) {
        newPath();
        m_sink.moveTo(m_current.x, m_current.y);
        registerFill();
        registerStroke();
        m_moves = 0;
    }
    if (m_sender && m_list.pathBuffer())
        m_current = m_sender->sendPath(m_sink, *m_list.pathBuffer(), entry, fillIndex(), m_fillFlag, strokeIndex(),
            m_current);
    // The entry closed its own sub-paths: what follows starts at the pen,
    // and nothing closes back to a start from before the entry.
    m_start = m_current;
    // The winding belonged to this entry alone; fills registered later are even-odd again.
    m_fillFlag = 1;
    m_state = 2;
}

// Bitmap triangles without a line go into the separate 'textured' list together with the number of
// paths finished so far, which fixes their place among the paths. The others are sent into the
// current path.
void Conversion::triangles(const Command& c)
{
    const render::TrianglesEntry entry = DrawingList::trianglesEntry(c);
    if (m_fill || m_style) {
        newPath();
        registerStroke();
    }
    std::unique_ptr<render::GpuFill> fill = m_fill ? gpuFillFromCommand(m_list, *m_fill) : nullptr;
    const render::GraphicsPathBuffer* buffer = m_list.pathBuffer();
    if (!m_style && fill && fill->kind == render::GpuFill::Kind::Bitmap) {
        // The path of the commands before it was ended above.
        m_result->textured.push_back({ entry, std::move(fill), m_result->paths.size(), nullptr });
    } else if (m_sender && buffer) {
        // Textured triangles select fills of their own.
        if (m_fill && buffer->uvtStride(entry) == 0)
            registerFill();
        m_current = m_sender->sendTriangles(m_sink, *buffer, entry, fill.get(), m_style.has_value(), m_fills,
            m_fillFlag, m_current);
    }
    m_state = 2;
    m_moves = 0;
}

void Conversion::fill(const Command& c)
{
    // The command is only stored here; the stroke takes it up when registerStroke next runs, as at
    // a visible move or a new fill.
    if (c.byte(Offset::kLineFill)) {
        if (m_style)
            m_lineFill = c;
        return;
    }
    // A path draws its fills under its strokes: a fill after strokes,
    // their line style cleared or not, starts a path over them.
    const bool stroked = m_style || !m_strokes.empty();
    if (m_fill || m_fillEnded || stroked) {
        m_fillEnded = false;
        // The first fill of a list is not counted. In a list of plain fills the 513th raises
        // m_begun to 512, and the 514th finds 512 > 511 and starts a new path.
        if (m_begun > kMaxFillsPerPath - 2 || stroked) {
            restart();
            m_begun = 0;
        } else {
            if (m_fill)
                closeSubpath();
            ++m_begun;
        }
    }
    m_sink.moveTo(m_start.x, m_start.y);
    // Replaced only now, because the closing and restarting above still act for the previous fill.
    m_fill = c;
    registerFill();
    registerStroke();
}

// Closes an open filled contour, ends the sink's path and gives it the tables. An absent or empty
// path is dropped along with its fills and strokes. Clearing the tables in either case makes the
// numbering of the next path start at 1 again.
void Conversion::flush()
{
    if (m_fill)
        closeSubpath();
    std::unique_ptr<render::GpuRendererPath> path = m_sink.end();
    if (path && !path->isEmpty()) {
        for (size_t i = 0; i < m_fills.size(); ++i)
            path->setFill(int32_t(i + 1), std::move(m_fills[i]));
        for (size_t i = 0; i < m_strokes.size(); ++i)
            path->setStroke(int32_t(i + 1), std::move(m_strokes[i]));
        m_result->paths.push_back(std::move(path));
    }
    m_fills.clear();
    m_strokes.clear();
}

} // namespace

std::unique_ptr<render::GpuFill> gpuFillFromCommand(const DrawingList& list, const Command& c)
{
    auto fill = std::make_unique<render::GpuFill>();
    switch (c.kind()) {
    case kSolidFill:
        // The stored alpha divided by 100 becomes the top byte: 25500 gives 255, or 0xff000000.
        fill->argb = (c.word(Offset::kSolidColor) & 0xffffff) | (uint32_t(c.half(Offset::kSolidAlpha) / 100) << 24);
        break;
    case kGradientFill: {
        fill->kind = render::GpuFill::Kind::Gradient;
        const uint32_t options = c.word(Offset::kGradientOptions);
        const int32_t focalBits = GradientOptions::focal(options);
        const bool radial = c.half(Offset::kGradientKind) == 0;
        const bool spreadSet = options & (GradientOptions::kReflect | GradientOptions::kRepeat);
        // Type 0 is linear, 1 radial and 2 focal. A radial gradient that reflects or repeats is
        // sent as type 2 even when its focal value is 0.
        fill->gradientType = (focalBits != 0 || (radial && spreadSet)) ? 2 : radial ? 1 : 0;
        // The field runs from -256 to 255. A value of 128 gives 0.5, while 255 would give about
        // 0.996 and is held at 0.9765625.
        fill->focal = fill->gradientType == 2 ? std::clamp(float(focalBits) / 256, -kMaxFocal, kMaxFocal) : 0;
        fill->spread = (options & GradientOptions::kReflect) ? 2 : (options & GradientOptions::kRepeat) ? 1 : 0;
        fill->linearRgb = options & GradientOptions::kLinearRgb;
        if (const render::GradientRecord* g = list.gradientRecord(c.word(Offset::kGradientRecord))) {
            // The count is limited to what the record's arrays can hold before the ratios and
            // colours are copied.
            fill->stops = std::min<int32_t>(g->count, render::GradientRecord::kMaxStops);
            std::copy_n(g->ratios, fill->stops, fill->ratios);
            std::copy_n(g->colors, fill->stops, fill->colors);
        }
        fill->matrix = floatCopy(list.matrixRecord(c.word(Offset::kFillMatrix)));
        break;
    }
    case kBitmapFill: {
        fill->kind = render::GpuFill::Kind::Bitmap;
        if (BitmapDataRef* ref = list.bitmapRecord(c.word(Offset::kBitmapRef))) {
            ref->prepareForDrawing();
            fill->bitmap = ref->bitmap();
        }
        fill->matrix = floatCopy(list.matrixRecord(c.word(Offset::kFillMatrix)));
        fill->repeat = !c.byte(Offset::kBitmapClamp);
        fill->smooth = c.byte(Offset::kBitmapSmooth);
        break;
    }
    default:
        // Shader fills have no renderer form yet: one fixed opaque colour.
        fill->argb = 0xff00ffff;
        break;
    }
    return fill;
}

std::unique_ptr<render::GpuStroke> gpuStrokeFromLineStyle(const DrawingList& list, const Command& style,
    const Command* lineFill)
{
    auto stroke = std::make_unique<render::GpuStroke>();
    const uint16_t flags = style.half(Offset::kStyleFlags);
    const int32_t miter = style.half(Offset::kMiter);
    stroke->width = float(style.half(Offset::kWidth));
    // The limit is stored in 256ths: 768 gives 3.0, and anything below 256 is raised to 1.0.
    stroke->miterLimit = miter < 256 ? 1.0f : float(miter) / 256;
    const uint16_t joints = flags & 0x30;
    stroke->joints = joints == Style::kJoinBevel ? 1 : joints == Style::kJoinMiter ? 2 : 0;
    // Start and end caps have bits of their own. kCapsNone (0x140) holds 0x40 and 0x100 and gives
    // 1 for both ends; kCapsSquare (0x280) gives 2 for both. No bits, or both bits of a pair, give
    // 0.
    const uint16_t startCaps = flags & 0xc0;
    stroke->startCaps = startCaps == 0x40 ? 1 : startCaps == 0x80 ? 2 : 0;
    const uint16_t endCaps = flags & 0x300;
    stroke->endCaps = endCaps == 0x100 ? 1 : endCaps == 0x200 ? 2 : 0;
    stroke->scaleMode = flags & Style::kScaleMask;
    stroke->pixelHinting = flags & Style::kPixelHinting;
    if (lineFill) {
        stroke->fill = gpuFillFromCommand(list, *lineFill);
    } else {
        stroke->fill = std::make_unique<render::GpuFill>();
        stroke->fill->argb
            = (style.word(Offset::kLineColor) & 0xffffff) | (uint32_t(style.half(Offset::kLineAlpha) / 100) << 24);
    }
    return stroke;
}

render::SPOINT PathBufferSender::sendPath(render::GpuPathSink& sink, const render::GraphicsPathBuffer& buffer, const render::PathEntry& entry,
    int32_t fillIndex, int32_t fillFlag, int32_t strokeIndex, render::SPOINT pen)
{
    return buffer.sendPathToRenderer(sink, entry, fillIndex, fillFlag, strokeIndex, pen);
}

render::SPOINT PathBufferSender::sendTriangles(render::GpuPathSink& sink, const render::GraphicsPathBuffer& buffer, const render::TrianglesEntry& entry,
    const render::GpuFill* fill, bool hasLine, std::vector<std::unique_ptr<render::GpuFill>>& fills, int32_t fillFlag, render::SPOINT pen)
{
    // The buffer learns from a flag that there is some fill, and gets the fill itself only when it
    // is a bitmap.
    const render::GpuFill* bitmap = fill && fill->kind == render::GpuFill::Kind::Bitmap ? fill : nullptr;
    return buffer.sendTrianglesToRenderer(sink, entry, fill != nullptr, hasLine, bitmap, fills, pen, fillFlag);
}

// Without a sender the geometry of path commands is left out, as is that of triangles sent into a
// path; pen commands and the 'textured' triangles are still converted.
std::unique_ptr<GpuPaths> buildGpuPaths(const DrawingList& list, render::GpuPathSink& sink, PathEntrySender* sender)
{
    return Conversion(list, sink, sender).run();
}

} // namespace coreplayer
