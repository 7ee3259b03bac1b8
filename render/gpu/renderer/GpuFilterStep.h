#pragma once
// What the filter-chain driver runs for one bitmap filter: the filter's
// GPU program, kept in the filter effect, drawing from an input texture
// through the renderer's scratch layers into its current target. The
// programs themselves live above the renderer; it makes them through the
// factory it is given.

#include "render/bitmaps/filters/FilterEffect.h"

#include <cstdint>
#include <memory>

namespace render {
class TextureSource;
struct ColorTransform;
} // namespace render

namespace render::gpu {

class GpuDisplayRenderer;

// x0, y0, x1, y1 in texels or target pixels, y up (GL's rows).
struct FilterRect {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool operator==(const FilterRect&) const = default;
};

// How the last pass of a chain lands in the target.
struct FilterDrawParams {
    const ColorTransform* transform = nullptr;
    int32_t blend = 1;
};

class GpuFilterStep : public FilterGpuProgram {
public:
    // Registers with the renderer, which detaches it when it goes first;
    // without one (planning passes only) it draws nothing.
    explicit GpuFilterStep(GpuDisplayRenderer* renderer);
    ~GpuFilterStep() override;
    GpuFilterStep(const GpuFilterStep&) = delete;
    GpuFilterStep& operator=(const GpuFilterStep&) = delete;

    // Null once the renderer is gone.
    GpuDisplayRenderer* renderer() const { return m_renderer; }
    void detach() { m_renderer = nullptr; }
    // Drops the GL objects the program keeps of its own (not its linked
    // programs, which the renderer's cache holds).
    virtual void releaseGl() { }

    // Filters 'rect' of 'source' (texels) onto 'bounds' of the target:
    // into the renderer's scratch layers, or the current target on the
    // last pass of the last filter. Both rectangles come back moved to the
    // output. False when a pass's program does not link.
    virtual bool applyFilter(TextureSource& source, bool isFirstFilter, bool isLastFilter, FilterRect& rect,
                             FilterRect& bounds, const FilterDrawParams* draw, float scaleX, float scaleY) = 0;

private:
    GpuDisplayRenderer* m_renderer;
};

// Makes the program of a filter kind; null for kinds without one.
using GpuFilterFactory = std::unique_ptr<GpuFilterStep> (*)(GpuDisplayRenderer& renderer, FilterEffect& filter);

} // namespace render::gpu
