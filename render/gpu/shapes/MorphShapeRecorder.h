#pragma once
// A morph shape as the GPU renderer keeps it: the paired path of its start
// and end shapes recorded once as a compact command stream, with its morph
// styles. Drawn at a ratio it has not drawn before, it replays the path in
// between into the renderer's path sink (a shape without GPU buffers, as
// it is short-lived); drawn at the same ratio again, it reuses that shape.
// The morph path sink fills a recorder.

#include "render/gpu/shapes/MorphStyles.h"
#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/paths/GpuPathSink.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreplayer {
struct TransformState;
}

namespace render::gpu {

class GpuDisplayRenderer;
struct GpuNineSlice;

struct MorphPoint {
    int32_t x = 0, y = 0;
};

class MorphShapeRecorder {
public:
    // Command codes of the stream; the style codes come in a 1-byte form
    // for indices below 256 and a 4-byte little-endian one above.
    enum Code : uint8_t {
        kMove = 0, kLine = 1, kCurve = 2,
        kFill0 = 3, kFill1 = 4, kLineStyle = 5,
        kFill0Wide = 6, kFill1Wide = 7, kLineStyleWide = 8,
    };

    MorphShapeRecorder(render::GpuPathSink* target, int32_t fillCount, int32_t lineCount);
    ~MorphShapeRecorder();
    MorphShapeRecorder(const MorphShapeRecorder&) = delete;
    MorphShapeRecorder& operator=(const MorphShapeRecorder&) = delete;

    void addPoints(Code code, std::initializer_list<MorphPoint> points);
    void addStyle(Code narrow, uint32_t index);

    // 1-based; index 0 and indices past the table are ignored.
    void setFillStyle(int32_t index, std::unique_ptr<MorphFill> fill);
    void setLineStyle(int32_t index, std::unique_ptr<MorphStroke> line);
    int32_t fillStyleCount() const { return int32_t(m_fills.size()) - 1; }
    int32_t lineStyleCount() const { return int32_t(m_lines.size()) - 1; }

    // The shape at 'ratio' (0 the start, 1 the end), tessellated when the
    // ratio differs from the last one; null when none can be made.
    TessellatedShape* shapeAt(float ratio);
    // Draws shapeAt(ratio) under 'state'; false when nothing could be drawn.
    bool draw(GpuDisplayRenderer& renderer, const coreplayer::TransformState& state, const GpuNineSlice* nineSlice,
        float ratio);
    // Replays the path at 'ratio' into 'sink' (its begin and end are the
    // caller's).
    void replay(render::GpuPathSink& sink, float ratio) const;

    // How many shapes it has tessellated.
    int32_t shapesBuilt() const { return m_shapesBuilt; }
    const std::vector<uint8_t>& commands() const { return m_commands; }
    size_t memorySize() const;

private:
    std::vector<int32_t> m_coordinates;
    std::vector<uint8_t> m_commands;
    std::unique_ptr<TessellatedShape> m_shape;
    render::GpuPathSink* m_target;
    std::vector<std::unique_ptr<MorphFill>> m_fills;
    std::vector<std::unique_ptr<MorphStroke>> m_lines;
    float m_ratio = 0;
    int32_t m_shapesBuilt = 0;
};

// The second path interface of the renderer: paired path calls of a
// morph shape's start and end, recorded into a MorphShapeRecorder whose
// target is the renderer's path sink. Calls without a begun recorder do
// nothing.
class MorphPathSink {
public:
    explicit MorphPathSink(render::GpuPathSink* target) : m_target(target) { }

    void setWideCoordinates(bool on);
    void begin(int32_t fillCount, int32_t lineCount);
    std::unique_ptr<MorphShapeRecorder> end() { return std::move(m_recorder); }
    void setFill0(uint32_t index);
    void setFill1(uint32_t index);
    void setLine(uint32_t index);
    void moveTo(MorphPoint start, MorphPoint end);
    void lineTo(MorphPoint start, MorphPoint end);
    void curveTo(MorphPoint startControl, MorphPoint startAnchor, MorphPoint endControl, MorphPoint endAnchor);

private:
    std::unique_ptr<MorphShapeRecorder> m_recorder;
    render::GpuPathSink* m_target;
};

} // namespace render::gpu
