#pragma once
// The GPU renderer's path sink: path calls in integer path coordinates
// become the edges of a TessellatedShape, sorted into one fill group per
// fill style and one line group per line style, with the caps and joins
// its strokes need; end() sweeps the fills and hands the shape over.

#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/paths/GpuPathSink.h"

#include <memory>

namespace render {

class TessPathSink final : public GpuPathSink {
public:
    void begin(int32_t fillCount, int32_t lineCount) override;
    std::unique_ptr<GpuRendererPath> end() override;
    // The same as end(), typed.
    std::unique_ptr<TessellatedShape> endShape();
    void setFill0(int32_t index, bool evenOdd) override { setFill(m_fill0, index, evenOdd); }
    void setFill1(int32_t index, bool evenOdd) override { setFill(m_fill1, index, evenOdd); }
    void setLine(int32_t index) override;
    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) override;
    void setWideCoordinates(bool on) override { m_wide = on; }
    void setSingleFill(bool on) override { m_singleFill = on; }
    void setFillRuleOverride(bool enabled, bool evenOdd) override
    {
        m_overrideRule = enabled;
        m_overrideEvenOdd = evenOdd;
    }
    void setNoGpuBuffers(bool on) override { m_noGpuBuffers = on; }

    TessellatedShape* shape() const { return m_shape.get(); }

private:
    struct Side {
        int32_t index = 0;
        FillGroup* group = nullptr;
    };
    void setFill(Side& side, int32_t index, bool evenOdd);
    // A segment to (x, y) whose direction at its start points to 'toward'.
    void addSegment(TessPoint toward, TessPoint to, bool curve);
    void emitPending();
    void finishSubpath();

    std::unique_ptr<TessellatedShape> m_shape;
    Side m_fill0;
    Side m_fill1;
    int32_t m_lineIndex = 0;
    LineGroup* m_line = nullptr;
    TessPoint m_current;
    TessPoint m_subpathStart;
    // The segment waiting for its successor (which decides its join).
    bool m_pending = false;
    bool m_pendingCurve = false;
    TessPoint m_pendingStart;
    TessPoint m_pendingControl;
    bool m_pendingIsFirst = false;
    TessPoint m_firstOutgoing;
    TessPoint m_firstEnd;
    uint16_t m_nextFlags = TessEdge::kStartCap;
    bool m_wide = false;
    bool m_singleFill = false;
    bool m_overrideRule = false;
    bool m_overrideEvenOdd = true;
    bool m_noGpuBuffers = false;
};

} // namespace render
