#include "render/gpu/display/AttachedVideoPlanes.h"

#include "render/gpu/display/GLVideoPlane.h"

namespace render {

bool AttachedVideoPlanes::attach(int32_t position, coreplayer::VideoPlane* plane)
{
    if (position < 0 || position >= kMaxPlanes)
        return false;
    auto* gl = dynamic_cast<GLVideoPlane*>(plane);
    if (!gl || &gl->displayContext() != &m_context)
        return false;
    // A plane moved to another position leaves its old one.
    for (GLVideoPlane*& held : m_planes)
        if (held == gl)
            held = nullptr;
    m_planes[size_t(position)] = gl;
    return true;
}

void AttachedVideoPlanes::detach(int32_t position)
{
    if (position >= 0 && position < kMaxPlanes)
        m_planes[size_t(position)] = nullptr;
}

GLVideoPlane* AttachedVideoPlanes::at(int32_t position) const
{
    return position >= 0 && position < kMaxPlanes ? m_planes[size_t(position)] : nullptr;
}

int32_t AttachedVideoPlanes::count() const
{
    int32_t n = 0;
    for (GLVideoPlane* plane : m_planes)
        n += plane != nullptr;
    return n;
}

int32_t AttachedVideoPlanes::draw(PlaneProgramSet& programs, const PlaneProgramSet::Projection& projection) const
{
    int32_t drawn = 0;
    for (GLVideoPlane* plane : m_planes) {
        if (!plane)
            continue;
        SRECT d = plane->destination();
        SRECT::divideBySubsamples(d, m_subsamples);
        // Sampled nearest, as the display list composites a software plane,
        // so that the modes agree and a scaled frame's edge never takes in
        // the padding of its textures.
        plane->setDrawFilter(0);
        if (d.xmax > d.xmin && d.ymax > d.ymin && plane->draw(programs, projection, m_subsamples))
            ++drawn;
    }
    return drawn;
}

} // namespace render
