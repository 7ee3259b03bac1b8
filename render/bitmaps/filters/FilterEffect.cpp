/*
 * Tears an effect down, dropping its GPU program without relinking its list neighbours.
 */
#include "render/bitmaps/filters/FilterEffect.h"

namespace render {

FilterEffect::~FilterEffect()
{
    m_next = nullptr;
    m_previous = nullptr;
    releaseGpuResources();
}

int32_t FilterEffect::releaseGpuResources()
{
    m_gpuProgram.reset();
    return 0;
}

} // namespace render
