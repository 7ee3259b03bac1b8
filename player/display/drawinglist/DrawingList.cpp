/*
 * Keeps a drawing as one array of 32-bit words, with commands of varying length laid end to end
 * and their larger operands (matrices, gradients, bitmaps, shaders) held in a separate record list
 * that commands refer to by index. The drawing calls build a Command and pass it to addCommand,
 * which makes room, stores the words, widens the bounds and drops the kept GPU paths. Bounds
 * depend on the pen and line style left by earlier commands, so commands must be added in drawing
 * order. Points of paths and triangles live in a path buffer made on first use, and their commands
 * hold only ranges into it. Copying reads the words back with read() and appends them to a new
 * list, which rebuilds that state.
 */
#include "player/display/drawinglist/DrawingList.h"

#include "base/FatalStop.h"
#include "player/display/drawinglist/DrawingGpu.h"
#include "player/display/surface/RenderSurface.h"
#include "render/raster/primitives/CubicCurve.h"
#include "render/raster/primitives/QuadCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace coreplayer {

using namespace drawing;

namespace {

// Percent to stored units of 255 per percent, truncated: 50 gives 12750. NaN and negatives give 0;
// anything above 100, infinity included, gives kMaxAlpha, so the cast to 16 bits stays in range.
uint16_t storedAlpha(double alpha)
{
    if (!(alpha == alpha))
        return 0;
    alpha = std::max(0.0, alpha);
    return alpha > 100 ? DrawingList::kMaxAlpha : uint16_t(std::trunc(alpha * 255));
}

// The line style's alpha goes through single precision.
uint16_t storedLineAlpha(double alpha)
{
    // The range tests use the double; only the product is in float, so a fraction may truncate
    // differently from storedAlpha.
    if (!(alpha == alpha) || alpha < 0)
        return 0;
    return alpha > 100 ? DrawingList::kMaxAlpha : uint16_t(std::trunc(float(alpha) * 255.0f));
}

// Member order is both x limits, then both y limits: (30, 5) and (10, 40) give { 10, 30, 5, 40 }.
// The points may come in either order.
render::SRECT boxOf(const render::SPOINT& a, const render::SPOINT& b)
{
    return { std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y) };
}

render::SRECT inflated(render::SRECT r, int32_t n)
{
    render::SRECT::inflate(r, n);
    return r;
}

// Twenty twips to the pixel, with the fraction kept: 1.53 pixels become about 30.6.
float twipsOf(double pixels)
{
    return float(pixels * 20);
}

} // namespace

DrawingList::DrawingList(DrawingListOwner* owner) : m_owner(owner)
{
    // The owner is already set, so it gets a drawingChanged() call before this constructor has
    // returned.
    clear();
}

DrawingList::~DrawingList()
{
    // Cleared first so that clear() below does not notify the owner during teardown.
    m_owner = nullptr;
    clear();
}

int32_t DrawingList::movieVersion() const
{
    return m_owner ? m_owner->movieVersion() : DrawingListOwner::kNoTimelineVersion;
}

render::GraphicsPathBuffer& DrawingList::ensurePathBuffer()
{
    if (!m_pathBuffer)
        m_pathBuffer = std::make_unique<render::GraphicsPathBuffer>(m_owner ? m_owner->collector() : nullptr);
    return *m_pathBuffer;
}

// Returns the position counted from 1: the first record gets index 1. Commands store this number,
// so records must never be reordered or removed singly.
uint32_t DrawingList::addRecord(Record record)
{
    m_records.push_back(std::move(record));
    return uint32_t(m_records.size());
}

// Gives null for kNoRecord, for an index past the end, and for a record of another type, since
// std::get_if checks what the variant holds. Callers therefore need no type test of their own.
template <typename T>
const T* DrawingList::record(uint32_t index) const
{
    if (index == kNoRecord || index > m_records.size())
        return nullptr;
    return std::get_if<T>(&m_records[index - 1]);
}

const render::MATRIX* DrawingList::matrixRecord(uint32_t index) const { return record<render::MATRIX>(index); }
const render::GradientRecord* DrawingList::gradientRecord(uint32_t index) const { return record<render::GradientRecord>(index); }

BitmapDataRef* DrawingList::bitmapRecord(uint32_t index) const
{
    // Two cases end in null: no such record, or a record that holds a null pointer.
    const auto* r = record<std::unique_ptr<BitmapDataRef>>(index);
    return r ? r->get() : nullptr;
}

DrawingShader* DrawingList::shaderRecord(uint32_t index) const
{
    const auto* r = record<ShaderHold>(index);
    return r ? r->shader : nullptr;
}

ShaderDataRecord* DrawingList::shaderDataRecord(uint32_t index) const
{
    const auto* r = record<std::unique_ptr<ShaderDataRecord>>(index);
    return r ? r->get() : nullptr;
}

void DrawingList::notifyNode()
{
    if (m_owner)
        m_owner->drawingChanged();
}

// Resets the content but keeps the word array and its capacity, so a list that is cleared and
// redrawn need not allocate again. The path buffer is also reset rather than freed.
void DrawingList::clear()
{
    m_records.clear();
    m_count = 0;
    m_used = 0;
    // -1 means no last command, so the next drawPath cannot continue an earlier one.
    m_last = -1;
    if (m_pathBuffer)
        m_pathBuffer->reset();
    m_strokeBounds = render::SRECT::empty();
    m_fillBounds = render::SRECT::empty();
    m_needsExactPass = false;
    notifyNode();
    m_specialStrokeScaling = false;
    m_scalingStroke = false;
    m_largestMiter = 0;
    m_pen = {};
    m_lineWidth = 0;
    m_miter = 0;
    dropGpuCache();
}

// Ensures room for 'words' more words. Capacity grows by half: with 100 words allocated, 98 used
// and 7 needed, 105 does not fit and the new capacity is 150. Moving the array invalidates
// pointers into m_words.
bool DrawingList::grow(uint32_t words)
{
    // Summed in 64 bits so that the addition cannot wrap.
    if (uint64_t(m_used) + words <= m_capacity)
        return true;
    uint64_t capacity = m_capacity < 1 ? kInitialWords : uint64_t(m_capacity) * 3 / 2;
    while (capacity < uint64_t(m_used) + words)
        capacity = capacity * 3 / 2;
    // The size in bytes must fit 32 bits, which allows at most 1073741823 words.
    if (capacity * sizeof(uint32_t) > std::numeric_limits<uint32_t>::max())
        base::fatalStopWithMessage("drawing list too large");
    std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[size_t(capacity)]);
    if (!buffer) {
        // Out of memory empties the list. Records and commands go together, so no command is left
        // with an index to a dropped record. The old array and its capacity stay, and later
        // commands start again at offset 0.
        m_records.clear();
        m_count = 0;
        m_used = 0;
        m_last = -1;
        return false;
    }
    if (m_used)
        std::memcpy(buffer.get(), m_words.get(), m_used * sizeof(uint32_t));
    m_words = std::move(buffer);
    m_capacity = uint32_t(capacity);
    ++m_allocations;
    return true;
}

// The common end of the drawing calls. Returns false for an unknown kind, which changes nothing,
// or when grow() fails, which has emptied the list.
bool DrawingList::addCommand(const Command& image)
{
    const uint8_t kind = image.kind();
    if (kind >= kKindCount)
        return false;
    const uint32_t n = kWords[kind];
    if (!grow(n))
        return false;
    Command c = image;
    // Byte 0 of the first word is the kind and byte 1 the length in words; a command of 7 words
    // gets 0x0700 there. The other two bytes hold operands and are kept.
    c.w[0] = (c.w[0] & 0xffff00ffu) | (n << 8);
    std::memcpy(m_words.get() + m_used, c.w, n * sizeof(uint32_t));
    // Offset of the command's first word, not its ordinal; drawPath looks there to see what came
    // last.
    m_last = m_used;
    m_used += n;
    updateBounds(c);
    ++m_count;
    // Every command changes what the kept GPU paths show.
    dropGpuCache();
    if (notifyOnAppend)
        notifyNode();
    // For these movie versions there is one box: the stroke bounds overwrite whatever updateBounds
    // put in the fill bounds.
    if (!versions::separatesStrokeBounds(movieVersion()))
        m_fillBounds = m_strokeBounds;
    // lineStyle and copy raise m_largestMiter before they call addCommand, so the miter style
    // itself already sets this. It then stays set until clear().
    if (m_largestMiter >= 1)
        m_needsExactPass = true;
    return true;
}

// Widens the boxes by one command and moves the pen, using the line width and miter of the last
// line style. Changing a style later does not alter the boxes of what was drawn before it.
void DrawingList::updateBounds(const Command& c)
{
    const int32_t v = movieVersion();
    const bool separate = versions::separatesStrokeBounds(v);
    const int32_t margin = render::GraphicsPathBuffer::strokeMargin(m_lineWidth, m_miter);
    auto addBoth = [&](const render::SRECT& fill) {
        render::SRECT::unionRect(m_fillBounds, m_fillBounds, fill);
        render::SRECT::unionRect(m_strokeBounds, m_strokeBounds, inflated(fill, margin));
    };
    switch (c.kind()) {
    case kMove:
        // A hidden move leaves the pen alone, so the separators that drawPath and drawTriangles
        // insert do not shift the start of the next line.
        if (!c.byte(Offset::kHidden))
            m_pen = { c.coordinate(Offset::kX), c.coordinate(Offset::kY) };
        break;
    case kLine: {
        const render::SPOINT to { c.coordinate(Offset::kX), c.coordinate(Offset::kY) };
        const render::SRECT s = boxOf(m_pen, to);
        if (separate)
            addBoth(s);
        else
            render::SRECT::unionRect(m_strokeBounds, m_strokeBounds, inflated(s, m_lineWidth));
        m_pen = to;
        break;
    }
    case kCurve: {
        const render::SPOINT control { c.coordinate(4), c.coordinate(8) };
        const render::SPOINT anchor { c.coordinate(12), c.coordinate(16) };
        // The tight box follows the curve itself, while the other branch also takes in the control
        // point. From (0, 0) by control (50, 100) to (100, 0) the curve peaks at y = 50, but the
        // second box reaches y = 100.
        if (separate) {
            render::QuadCurve q;
            render::QuadCurve::setCurve(q, m_pen, control, anchor);
            render::SRECT box;
            render::QuadCurve::tightBounds(box, q);
            addBoth(box);
        } else {
            render::SRECT box = boxOf(m_pen, anchor);
            render::SRECT::unionPoint(box, control);
            render::SRECT::unionRect(m_strokeBounds, m_strokeBounds, inflated(box, m_lineWidth));
        }
        m_pen = anchor;
        break;
    }
    case kCubic: {
        const float cubic[8] = { float(m_pen.x), float(m_pen.y), float(c.coordinate(4)), float(c.coordinate(8)),
            float(c.coordinate(12)), float(c.coordinate(16)), float(c.coordinate(20)), float(c.coordinate(24)) };
        // Used for every version; where the boxes are not separate, addCommand replaces the fill
        // box afterwards.
        addBoth(render::cubicBoundsRect(cubic));
        m_pen = { c.coordinate(20), c.coordinate(24) };
        break;
    }
    case kLineStyle: {
        m_lineWidth = c.half(Offset::kWidth);
        m_miter = c.half(Offset::kMiter);
        // Normal scaling sets only m_scalingStroke, no scaling sets only m_specialStrokeScaling,
        // and any other mode sets both. Neither is unset before clear().
        const uint16_t scale = c.half(Offset::kStyleFlags) & Style::kScaleMask;
        if (scale != Style::kScaleNormal)
            m_specialStrokeScaling = true;
        if (scale != Style::kScaleNone)
            m_scalingStroke = true;
        break;
    }
    case kPath:
        // The entry's points are read from the path buffer here, so they must be written there
        // before the command is added.
        if (m_pathBuffer) {
            render::SRECT fill, stroke;
            m_pathBuffer->pathBounds(pathEntry(c), v, m_lineWidth, m_miter, fill, stroke, m_pen);
            render::SRECT::unionRect(m_fillBounds, m_fillBounds, fill);
            render::SRECT::unionRect(m_strokeBounds, m_strokeBounds, stroke);
        }
        break;
    case kTriangles:
        if (m_pathBuffer) {
            render::SRECT fill, stroke;
            m_pathBuffer->pointBounds(trianglesEntry(c), m_lineWidth, m_miter, fill, stroke);
            render::SRECT::unionRect(m_fillBounds, m_fillBounds, fill);
            render::SRECT::unionRect(m_strokeBounds, m_strokeBounds, stroke);
        }
        break;
    default:
        break;
    }
}

// Steps through the list: start with offset 0 and call until it returns false. The offset moves
// past the command before returning, so a caller may skip a command with a plain 'continue'.
bool DrawingList::read(uint32_t& offset, Command& out) const
{
    if (offset >= m_used)
        return false;
    const uint32_t* w = m_words.get() + offset;
    const uint8_t kind = uint8_t(w[0]);
    // An unknown kind is stepped over by its stored length, taken as at least 1 so that a loop
    // always advances. The copy is capped at kMaxWords, but the offset moves by the full length.
    const uint32_t n = kind < kKindCount ? kWords[kind] : std::max<uint32_t>(1, (w[0] >> 8) & 0xff);
    out = Command();
    std::memcpy(out.w, w, std::min<uint32_t>(n, kMaxWords) * sizeof(uint32_t));
    offset += n;
    return true;
}

// Operand positions are byte offsets, so 20 is word 5. They must match what drawPath writes.
render::PathEntry DrawingList::pathEntry(const Command& c)
{
    render::PathEntry e;
    e.commands = { c.word(4), c.word(8) };
    e.data = { c.word(12), c.word(16) };
    e.winding = int32_t(c.word(20));
    e.continues = c.word(24) != 0;
    return e;
}

render::TrianglesEntry DrawingList::trianglesEntry(const Command& c)
{
    render::TrianglesEntry e;
    e.vertices = { c.word(4), c.word(8) };
    e.indices = { c.word(12), c.word(16) };
    e.uvt = { c.word(20), c.word(24) };
    e.culling = int32_t(c.word(28));
    return e;
}

// ---- The drawing API

void DrawingList::beginFill(uint32_t color, double alphaPercent, bool noFill)
{
    Command c = Command::of(kSolidFill);
    c.setByte(Offset::kNoFill, noFill);
    c.setHalf(Offset::kSolidAlpha, storedAlpha(alphaPercent));
    // Only the low 24 bits are kept: 0xff336699 is stored as 0x336699, with the alpha in its own
    // field.
    c.setWord(Offset::kSolidColor, color & 0xffffff);
    addCommand(c);
}

// Returns false for a stop count out of range or a ratio above 255, before any record or command
// is added. The caller's alphas are clamped to 0..100 in place, even for stops ahead of a rejected
// ratio.
bool DrawingList::beginGradientFill(int32_t kind, int32_t count, const uint32_t* colors, double* alphas,
    const uint32_t* ratios, const render::MATRIX& matrix, bool noFill, uint32_t options, bool lineFill)
{
    if (count < 0 || count > render::GradientRecord::kMaxStops)
        return false;
    uint8_t stopRatios[render::GradientRecord::kMaxStops];
    for (int32_t i = 0; i < count; ++i) {
        // Written as a negated test so that NaN also becomes 0.
        if (!(alphas[i] >= 0))
            alphas[i] = 0;
        else if (alphas[i] > 100)
            alphas[i] = 100;
        if (ratios[i] > 255)
            return false;
        stopRatios[i] = uint8_t(ratios[i]);
    }
    render::GradientRecord gradient;
    render::buildGradientRecord(gradient, count, stopRatios, colors, alphas);
    Command c = Command::of(kGradientFill);
    c.setByte(Offset::kNoFill, noFill);
    c.setByte(Offset::kLineFill, lineFill);
    c.setHalf(Offset::kGradientKind, uint16_t(kind));
    // Records go in first because the command carries their indices.
    c.setWord(Offset::kFillMatrix, addRecord(matrix));
    c.setWord(Offset::kGradientRecord, addRecord(gradient));
    c.setWord(Offset::kGradientOptions, options);
    return addCommand(c);
}

void DrawingList::beginBitmapFill(std::unique_ptr<BitmapDataRef> bitmap, const render::MATRIX& matrix, bool clamp,
    bool smooth, bool lineFill)
{
    Command c = Command::of(kBitmapFill);
    c.setByte(Offset::kNoFill, 1);
    c.setByte(Offset::kLineFill, lineFill);
    c.setByte(Offset::kBitmapClamp, clamp);
    c.setByte(Offset::kBitmapSmooth, smooth);
    c.setWord(Offset::kFillMatrix, addRecord(matrix));
    // A null bitmap still takes a record; bitmapRecord then returns null for it.
    c.setWord(Offset::kBitmapRef, addRecord(std::move(bitmap)));
    addCommand(c);
}

void DrawingList::beginShaderFill(DrawingShader* shader, std::unique_ptr<ShaderDataRecord> data,
    const render::MATRIX& matrix, bool lineFill)
{
    // One reference is taken for the ShaderHold recorded below; copy() does the same for its own
    // record.
    if (shader)
        shader->retain();
    Command c = Command::of(kShaderFill);
    c.setByte(Offset::kNoFill, 1);
    c.setByte(Offset::kLineFill, lineFill);
    c.setWord(Offset::kFillMatrix, addRecord(matrix));
    c.setWord(Offset::kShader, addRecord(ShaderHold(shader)));
    c.setWord(Offset::kShaderData, addRecord(std::move(data)));
    addCommand(c);
}

void DrawingList::lineStyle(double thickness, uint32_t color, double alphaPercent, bool noLine, uint16_t flags,
    int32_t miterLimit)
{
    int32_t miter = 0;
    // Without the miter flag the limit is ignored and 0 is stored, whatever was passed.
    if (flags & Style::kJoinMiter)
        miter = std::clamp(miterLimit, kMinMiter, kMaxMiter);
    m_largestMiter = std::max(m_largestMiter, miter);
    double t = thickness == thickness ? std::clamp(thickness, 0.0, double(kMaxThickness)) : 0.0;
    Command c = Command::of(kLineStyle);
    c.setByte(Offset::kNoLine, noLine);
    c.setHalf(Offset::kMiter, uint16_t(miter));
    c.setHalf(Offset::kStyleFlags, flags);
    // Width in whole twips, truncated: 1.5 pixels give 30 and 0.07 gives 1. NaN thickness was
    // turned into 0 above.
    c.setHalf(Offset::kWidth, uint16_t(t * 20));
    c.setHalf(Offset::kLineAlpha, storedLineAlpha(alphaPercent));
    c.setWord(Offset::kLineColor, color);
    addCommand(c);
}

void DrawingList::moveTo(int32_t x, int32_t y, bool hidden)
{
    Command c = Command::of(kMove);
    c.setByte(Offset::kHidden, hidden);
    c.setWord(Offset::kX, uint32_t(x));
    c.setWord(Offset::kY, uint32_t(y));
    addCommand(c);
}

void DrawingList::lineTo(int32_t x, int32_t y, bool penAdvance)
{
    Command c = Command::of(kLine);
    c.setByte(Offset::kPenAdvance, penAdvance);
    c.setWord(Offset::kX, uint32_t(x));
    c.setWord(Offset::kY, uint32_t(y));
    addCommand(c);
}

void DrawingList::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y)
{
    Command c = Command::of(kCurve);
    c.setWord(4, uint32_t(cx));
    c.setWord(8, uint32_t(cy));
    c.setWord(12, uint32_t(x));
    c.setWord(16, uint32_t(y));
    addCommand(c);
}

void DrawingList::cubicCurveTo(int32_t c1x, int32_t c1y, int32_t c2x, int32_t c2y, int32_t x, int32_t y)
{
    Command c = Command::of(kCubic);
    const int32_t v[6] = { c1x, c1y, c2x, c2y, x, y };
    for (int i = 0; i < 6; ++i)
        c.setWord(4 + 4 * i, uint32_t(v[i]));
    addCommand(c);
}

void DrawingList::endFill()
{
    addCommand(Command::of(kEndFill));
}

// Copies the path into the path buffer and adds a command with its ranges. Does nothing without at
// least one command and one coordinate pair.
void DrawingList::drawPath(const int32_t* commands, int32_t commandCount, const double* coordinates,
    int32_t coordinateCount, int32_t winding)
{
    if (commandCount < 1 || coordinateCount < 2)
        return;
    render::GraphicsPathBuffer& buffer = ensurePathBuffer();
    render::PathEntry entry;
    // One command and two coordinates more than given: each entry ends with a move to (0, 0),
    // keeping both arrays in step.
    uint32_t* out = buffer.appendCommands(uint32_t(commandCount) + 1, entry.commands);
    for (int32_t i = 0; i < commandCount; ++i)
        out[i] = uint32_t(commands[i]);
    out[commandCount] = render::PathCommand::kMoveTo;
    float* data = buffer.appendData(uint32_t(coordinateCount) + 2, entry.data);
    for (int32_t i = 0; i < coordinateCount; ++i)
        data[i] = twipsOf(coordinates[i]);
    data[coordinateCount] = 0;
    data[coordinateCount + 1] = 0;

    // A path directly after another path with the same winding continues it. Two calls with
    // winding 1 give a second entry marked as continuing; a third with winding 2 gets a hidden
    // move before it.
    bool continues = false;
    if (m_last >= 0) {
        // Word 5 is the winding, written at byte offset 20 below. This must be looked up before
        // moveTo, which makes itself the last command.
        const uint32_t* last = m_words.get() + m_last;
        continues = uint8_t(last[0]) == kPath && int32_t(last[5]) == winding;
    }
    if (!continues)
        moveTo(0, 0, true);
    Command c = Command::of(kPath);
    c.setWord(4, entry.commands.start);
    c.setWord(8, entry.commands.end);
    c.setWord(12, entry.data.start);
    c.setWord(16, entry.data.end);
    c.setWord(20, uint32_t(winding));
    c.setWord(24, continues);
    addCommand(c);
}

// Vertices go to the buffer in twips, texture coordinates unscaled, and indices into the same
// storage as path commands. Negative counts act as 0 and leave an empty range, but the command is
// still added.
void DrawingList::drawTriangles(const double* vertices, int32_t vertexCount, const int32_t* indices,
    int32_t indexCount, const double* uvt, int32_t uvtCount, int32_t culling)
{
    render::GraphicsPathBuffer& buffer = ensurePathBuffer();
    render::TrianglesEntry entry;
    float* v = buffer.appendData(uint32_t(std::max(vertexCount, 0)), entry.vertices);
    for (int32_t i = 0; i < vertexCount; ++i)
        v[i] = twipsOf(vertices[i]);
    uint32_t* idx = buffer.appendCommands(uint32_t(std::max(indexCount, 0)), entry.indices);
    for (int32_t i = 0; i < indexCount; ++i)
        idx[i] = uint32_t(indices[i]);
    float* t = buffer.appendUvt(uint32_t(std::max(uvtCount, 0)), entry.uvt);
    for (int32_t i = 0; i < uvtCount; ++i)
        t[i] = float(uvt[i]);
    // Added every time, so triangles never join what came before. A path drawn next does not
    // continue either, as the last command is then not a path.
    moveTo(0, 0, true);
    Command c = Command::of(kTriangles);
    c.setWord(4, entry.vertices.start);
    c.setWord(8, entry.vertices.end);
    c.setWord(12, entry.indices.start);
    c.setWord(16, entry.indices.end);
    c.setWord(20, entry.uvt.start);
    c.setWord(24, entry.uvt.end);
    c.setWord(28, uint32_t(culling));
    addCommand(c);
}

// ---- Copy

std::unique_ptr<DrawingList> DrawingList::copy(const DrawingList& source, DrawingListOwner* owner)
{
    auto list = std::make_unique<DrawingList>(owner);
    // The whole buffer is copied before any command, so the ranges in path and triangles commands
    // hold unchanged and updateBounds can read their points.
    if (source.m_pathBuffer)
        list->m_pathBuffer = std::make_unique<render::GraphicsPathBuffer>(*source.m_pathBuffer,
            list->m_owner ? list->m_owner->collector() : nullptr);
    uint32_t offset = 0;
    Command c;
    // Record indices are assigned anew, since a skipped command leaves its records behind and
    // shifts the later ones. Bounds and flags come from addCommand under the new owner's movie
    // version, so they can differ from the source's.
    while (source.read(offset, c)) {
        switch (c.kind()) {
        case kGradientFill: {
            const render::MATRIX* m = source.matrixRecord(c.word(Offset::kFillMatrix));
            const render::GradientRecord* g = source.gradientRecord(c.word(Offset::kGradientRecord));
            if (!m || !g)
                continue;
            c.setWord(Offset::kFillMatrix, list->addRecord(*m));
            c.setWord(Offset::kGradientRecord, list->addRecord(*g));
            break;
        }
        case kBitmapFill: {
            const render::MATRIX* m = source.matrixRecord(c.word(Offset::kFillMatrix));
            BitmapDataRef* b = source.bitmapRecord(c.word(Offset::kBitmapRef));
            std::unique_ptr<BitmapDataRef> bound = b ? b->bindTo(owner ? owner->ownerNode() : nullptr) : nullptr;
            // A bitmap that cannot be bound to the new owner drops the fill, whereas a fill that
            // had no bitmap is kept with kNoRecord.
            if (!m || (b && !bound))
                continue;
            c.setWord(Offset::kFillMatrix, list->addRecord(*m));
            c.setWord(Offset::kBitmapRef, bound ? list->addRecord(std::move(bound)) : kNoRecord);
            break;
        }
        case kShaderFill: {
            const render::MATRIX* m = source.matrixRecord(c.word(Offset::kFillMatrix));
            if (!m)
                continue;
            DrawingShader* shader = source.shaderRecord(c.word(Offset::kShader));
            if (shader)
                shader->retain();
            ShaderDataRecord* data = source.shaderDataRecord(c.word(Offset::kShaderData));
            c.setWord(Offset::kFillMatrix, list->addRecord(*m));
            c.setWord(Offset::kShader, list->addRecord(ShaderHold(shader)));
            // Shader data is cloned, while the shader itself is shared through the extra
            // reference.
            c.setWord(Offset::kShaderData, data ? list->addRecord(data->clone()) : kNoRecord);
            break;
        }
        case kLineStyle: {
            const int32_t miter = c.half(Offset::kMiter);
            // Done here because copying bypasses lineStyle(), and updateBounds does not track the
            // largest miter.
            list->m_largestMiter = std::max(list->m_largestMiter, miter);
            break;
        }
        default:
            break;
        }
        list->addCommand(c);
    }
    return list;
}

// ---- GPU cache

void DrawingList::setGpuPaths(int32_t mode, std::unique_ptr<GpuPaths> paths)
{
    // One flag serves all the slots together.
    m_gpuPaths[mode] = std::move(paths);
    m_gpuCacheValid = true;
}

void DrawingList::forgetGpuPaths(const GpuPaths* paths)
{
    for (auto& slot : m_gpuPaths) {
        // Released, not reset: the list lets go of the paths without destroying them, so their
        // deletion is left to others.
        if (slot.get() == paths)
            (void)slot.release();
    }
}

void DrawingList::dropGpuCache()
{
    // Runs for every added command, so the flag spares the walk over the slots when nothing has
    // been kept since the last drop.
    if (!m_gpuCacheValid)
        return;
    for (auto& slot : m_gpuPaths)
        slot.reset();
    m_gpuCacheValid = false;
}

} // namespace coreplayer
