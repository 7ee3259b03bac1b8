#pragma once
// The video planes a GL display context has taken from its view, by
// position: only GL video planes of that context are taken, and they are
// drawn in position order (the view orders positions by depth) under the
// stage's 2-D frame, their frames sampled nearest.

#include "render/gpu/textures/PlaneProgramSet.h"

#include <array>
#include <cstdint>

namespace coreplayer { class VideoPlane; }

namespace render {

class GLDisplayContext;
class GLVideoPlane;

class AttachedVideoPlanes {
public:
    static constexpr int32_t kMaxPlanes = 4;

    explicit AttachedVideoPlanes(GLDisplayContext& context) : m_context(context) { }

    // False for a position outside 0..kMaxPlanes-1, a null plane or one
    // that is not a GL video plane of this context.
    bool attach(int32_t position, coreplayer::VideoPlane* plane);
    void detach(int32_t position);
    GLVideoPlane* at(int32_t position) const;
    int32_t count() const;
    // Draws every attached plane that has a frame; the number drawn.
    int32_t draw(PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection) const;
    // The sub-samples per pixel of the planes' destinations: the antialias
    // factor the display list began its frame with (1 until then).
    void setSubsamples(int32_t subsamples) { m_subsamples = subsamples > 1 ? subsamples : 1; }

private:
    GLDisplayContext& m_context;
    std::array<GLVideoPlane*, kMaxPlanes> m_planes {};
    int32_t m_subsamples = 1;
};

} // namespace render
