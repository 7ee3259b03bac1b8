/*
 * Records a morph outline once and plays it back at any ratio. MorphPathSink takes start and end
 * points and passes them to a recorder, which keeps command bytes in one list and coordinates in
 * another. When a shape is wanted, the recorder interpolates the pairs, feeds the result to the
 * tessellating target and then sets the fills and strokes for that ratio. The last shape is kept,
 * so repeated draws at one ratio do not tessellate again. The target is borrowed and must outlive
 * the recorder's use of it.
 */
#include "render/gpu/shapes/MorphShapeRecorder.h"

#include "render/gpu/renderer/GpuShapeDraw.h"

namespace render::gpu {

namespace {

// A coordinate between its start and end: the difference is taken in 64
// bits, as wide coordinates' differences overflow 32, and the product
// truncated toward zero, so the result stays between the two.
int32_t between(int32_t start, int32_t end, float ratio)
{
    // From 10 to 20 at 0.25 the step 2.5 is cut to 2, giving 12; from 20 to 10 it is cut to -2,
    // giving 18.
    const int64_t difference = int64_t(end) - int64_t(start);
    return int32_t(int64_t(start) + int64_t(double(ratio) * double(difference)));
}

} // namespace

MorphShapeRecorder::MorphShapeRecorder(render::GpuPathSink* target, int32_t fillCount, int32_t lineCount)
    : m_target(target)
{
    // Styles are numbered from 1, so slot 0 stays empty and one more slot is made than there are
    // styles. A negative count is taken as 0.
    m_fills.resize(size_t(std::max(fillCount, 0)) + 1);
    m_lines.resize(size_t(std::max(lineCount, 0)) + 1);
}

MorphShapeRecorder::~MorphShapeRecorder() = default;

void MorphShapeRecorder::addPoints(Code code, std::initializer_list<MorphPoint> points)
{
    m_commands.push_back(code);
    for (const MorphPoint& p : points) {
        m_coordinates.push_back(p.x);
        m_coordinates.push_back(p.y);
    }
}

void MorphShapeRecorder::addStyle(Code narrow, uint32_t index)
{
    // A small index takes one byte after the command. A larger one uses the wide command and four
    // bytes, lowest first: 300 is stored as 44, 1, 0, 0. The replay must read the same layout.
    if (index < 256) {
        m_commands.push_back(narrow);
        m_commands.push_back(uint8_t(index));
        return;
    }
    m_commands.push_back(uint8_t(narrow + (kFill0Wide - kFill0)));
    for (int shift = 0; shift < 32; shift += 8)
        m_commands.push_back(uint8_t(index >> shift));
}

void MorphShapeRecorder::setFillStyle(int32_t index, std::unique_ptr<MorphFill> fill)
{
    // A style with index 0 or beyond the declared count is dropped.
    if (index > 0 && size_t(index) < m_fills.size())
        m_fills[size_t(index)] = std::move(fill);
}

void MorphShapeRecorder::setLineStyle(int32_t index, std::unique_ptr<MorphStroke> line)
{
    if (index > 0 && size_t(index) < m_lines.size())
        m_lines[size_t(index)] = std::move(line);
}

void MorphShapeRecorder::replay(render::GpuPathSink& sink, float ratio) const
{
    // The two positions stay in step because each command takes a fixed number of coordinates:
    // four for a move or line, eight for a curve, none for a style.
    size_t c = 0;
    size_t k = 0;
    // Start and end (x, y) of the next pair, in between.
    auto point = [&](int32_t& x, int32_t& y) {
        if (k + 4 > m_coordinates.size()) {
            x = y = 0;
            return;
        }
        x = between(m_coordinates[k], m_coordinates[k + 2], ratio);
        y = between(m_coordinates[k + 1], m_coordinates[k + 3], ratio);
        k += 4;
    };
    while (c < m_commands.size()) {
        const uint8_t code = m_commands[c++];
        if (code <= kCurve) {
            int32_t x, y;
            if (code == kCurve) {
                // Pairs are stored start control, start anchor, end control,
                // end anchor.
                if (k + 8 > m_coordinates.size())
                    return;
                // The end value of each coordinate lies four places after its start value, where a
                // move or line has it two places on.
                const int32_t* q = &m_coordinates[k];
                k += 8;
                sink.curveTo(between(q[0], q[4], ratio), between(q[1], q[5], ratio), between(q[2], q[6], ratio),
                    between(q[3], q[7], ratio));
                continue;
            }
            point(x, y);
            if (code == kMove)
                sink.moveTo(x, y);
            else
                sink.lineTo(x, y);
            continue;
        }
        uint32_t index = 0;
        uint8_t narrow = code;
        if (code >= kFill0Wide) {
            if (c + 4 > m_commands.size())
                return;
            index = uint32_t(m_commands[c]) | uint32_t(m_commands[c + 1]) << 8 | uint32_t(m_commands[c + 2]) << 16
                | uint32_t(m_commands[c + 3]) << 24;
            c += 4;
            // The wide codes lie at one common distance from the narrow ones, so a single
            // subtraction serves both fills and the line.
            narrow = uint8_t(code - (kFill0Wide - kFill0));
        } else {
            if (c >= m_commands.size())
                return;
            index = m_commands[c++];
        }
        if (narrow == kFill0)
            sink.setFill0(int32_t(index), true);
        else if (narrow == kFill1)
            sink.setFill1(int32_t(index), true);
        else
            sink.setLine(int32_t(index));
    }
}

TessellatedShape* MorphShapeRecorder::shapeAt(float ratio)
{
    // The result stays owned by the recorder and is valid until a call with another ratio replaces
    // it. A failed build leaves no shape, so the next call tries again.
    if ((m_shape && ratio == m_ratio) || !m_target)
        return m_shape.get();
    m_shape.reset();
    m_ratio = ratio;
    // The flag is on only while this shape is built; the target is borrowed, so it is set back
    // afterwards.
    m_target->setNoGpuBuffers(true);
    m_target->begin(fillStyleCount(), lineStyleCount());
    replay(*m_target, ratio);
    std::unique_ptr<render::GpuRendererPath> path = m_target->end();
    m_target->setNoGpuBuffers(false);
    ++m_shapesBuilt;
    if (auto* shape = dynamic_cast<TessellatedShape*>(path.get())) {
        // Ownership passes over only when the path is a TessellatedShape; otherwise the path is
        // deleted at the return and the result is null.
        path.release();
        m_shape.reset(shape);
    }
    if (!m_shape)
        return nullptr;
    // Styles are evaluated anew for each shape built, as they depend on the ratio too. Empty slots
    // are skipped.
    for (size_t i = 1; i < m_fills.size(); ++i) {
        if (m_fills[i])
            m_shape->setFill(int32_t(i), m_fills[i]->at(ratio));
    }
    for (size_t i = 1; i < m_lines.size(); ++i) {
        if (m_lines[i])
            m_shape->setStroke(int32_t(i), m_lines[i]->at(ratio));
    }
    return m_shape.get();
}

bool MorphShapeRecorder::draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state,
    const GpuNineSlice* nineSlice, float ratio)
{
    TessellatedShape* shape = shapeAt(ratio);
    return shape && drawTessellatedShape(renderer, *shape, state, nineSlice);
}

size_t MorphShapeRecorder::memorySize() const
{
    // The result grows once a shape has been built, so it depends on when it is asked for.
    return m_commands.capacity()
        + (m_coordinates.capacity() + m_fills.capacity() + m_lines.capacity()) * 4
        + (m_shape ? m_shape->memorySize() : 0);
}

void MorphPathSink::setWideCoordinates(bool on)
{
    // Goes straight to the target and is not recorded, so a replay does not repeat it.
    if (m_target)
        m_target->setWideCoordinates(on);
}

void MorphPathSink::begin(int32_t fillCount, int32_t lineCount)
{
    // Starts a new recorder in place of the one held. Without a recorder the path calls below are
    // ignored.
    m_recorder = std::make_unique<MorphShapeRecorder>(m_target, fillCount, lineCount);
}

void MorphPathSink::setFill0(uint32_t index)
{
    if (m_recorder)
        m_recorder->addStyle(MorphShapeRecorder::kFill0, index);
}

void MorphPathSink::setFill1(uint32_t index)
{
    if (m_recorder)
        m_recorder->addStyle(MorphShapeRecorder::kFill1, index);
}

void MorphPathSink::setLine(uint32_t index)
{
    if (m_recorder)
        m_recorder->addStyle(MorphShapeRecorder::kLineStyle, index);
}

void MorphPathSink::moveTo(MorphPoint start, MorphPoint end)
{
    if (m_recorder)
        m_recorder->addPoints(MorphShapeRecorder::kMove, {start, end});
}

void MorphPathSink::lineTo(MorphPoint start, MorphPoint end)
{
    if (m_recorder)
        m_recorder->addPoints(MorphShapeRecorder::kLine, {start, end});
}

void MorphPathSink::curveTo(MorphPoint startControl, MorphPoint startAnchor, MorphPoint endControl,
    MorphPoint endAnchor)
{
    if (m_recorder)
        m_recorder->addPoints(MorphShapeRecorder::kCurve, {startControl, startAnchor, endControl, endAnchor});
}

} // namespace render::gpu
