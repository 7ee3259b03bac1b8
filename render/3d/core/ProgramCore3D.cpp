/*
 * Returns a program's budget charge to its context, with the counted flag making repeated calls do
 * nothing.
 */
#include "render/3d/core/ProgramCore3D.h"

#include "render/3d/core/RenderContext3D.h"

namespace render {

void ProgramCore3D::releaseProgramCharge()
{
    if (!m_counted)
        return;
    if (context())
        context()->release(ResourceKind::kProgram, 1);
    m_counted = false;
}

} // namespace render
