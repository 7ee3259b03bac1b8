#pragma once
// The render walk drawing into a RasterContext: shapes and clip edges are
// bucketed there. Layer stacks and painting belong to the rasteriser's
// blend and paint paths: until they exist, shapes go in without their
// blend stack and paint() calls the owner's paint step.

#include "player/display/render/RenderRaster.h"

#include <functional>

namespace coreplayer {

class RasterContext;

class RasterContextTarget : public RenderRaster {
public:
    explicit RasterContextTarget(RasterContext& context, std::function<void()> paint = {})
        : m_context(context), m_paint(std::move(paint))
    {
    }

    int32_t antialias() const override;
    bool intersectsDirtyRects(const SubsampleRect& rect) const override;
    bool addShape(REdge* edges, RColor* colors, uintptr_t clip, const BlendStack* blend) override;
    void addClipEdges(REdge* edges) override;
    void nextLayer(const BlendStack& blend) override;
    bool drawsThroughDisplay() const override;
    void paint() override;

    RasterContext& context() { return m_context; }

private:
    RasterContext& m_context;
    std::function<void()> m_paint;
};

} // namespace coreplayer
