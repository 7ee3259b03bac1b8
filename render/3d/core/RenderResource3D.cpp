#include "render/3d/core/RenderResource3D.h"

#include "render/3d/core/RenderContext3D.h"

namespace render {

RenderResource3D::RenderResource3D(RenderContext3D* context) : m_context(context)
{
    if (context)
        m_id = context->nextResourceId();
}

RenderResource3D::~RenderResource3D()
{
    if (m_context)
        m_context->unregisterResource(this);
}

void RenderResource3D::releaseReference()
{
    if (--m_referenceCount == 0)
        destroyWhenFree();
}

void RenderResource3D::destroyWhenFree()
{
    if (m_context && m_attachmentCount != 0)
        m_context->deferRelease(this);
    else
        delete this;
}

void RenderResource3D::renewId() { m_id = m_context ? m_context->nextResourceId() : 0; }

} // namespace render
