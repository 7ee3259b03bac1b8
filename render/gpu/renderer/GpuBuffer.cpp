/*
 * Fills a GL buffer with vertices or indices and remembers its layout. The last upload sets the
 * kind, which decides the target that bind and unbind use. The buffer's name goes back to the
 * renderer for reuse when it is returned.
 */
#include "render/gpu/renderer/GpuBuffer.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"

namespace render::gpu {

using eagl::gl;

GpuBuffer::~GpuBuffer()
{
    if (m_renderer)
        m_renderer->forgetBuffer(this);
    returnName();
}

unsigned GpuBuffer::target() const { return m_kind == Kind::Indices ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }

void GpuBuffer::uploadVertices(int32_t bytesPerComponent, int32_t components, int32_t count, const void* data)
{
    // Without a name the recorded layout stays as it was.
    if (!m_name)
        return;
    const eagl::GlFunctions& g = gl();
    g.glBindBuffer(GL_ARRAY_BUFFER, m_name);
    // Widening the first factor keeps the product from overflowing 32 bits.
    g.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytesPerComponent) * components * count, data, GL_STATIC_DRAW);
    g.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_bytesPerComponent = bytesPerComponent;
    m_components = components;
    m_count = count;
    m_kind = Kind::Vertices;
}

void GpuBuffer::uploadIndices(int32_t count, const uint16_t* data)
{
    if (!m_name)
        return;
    const eagl::GlFunctions& g = gl();
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    g.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count) * 2, data, GL_STATIC_DRAW);
    // A bound index buffer would make later glDrawElements calls read their pointer as an offset.
    g.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_bytesPerComponent = 2;
    m_components = 1;
    m_count = count;
    m_kind = Kind::Indices;
}

void GpuBuffer::bind() const { gl().glBindBuffer(target(), m_name); }

void GpuBuffer::unbind() const { gl().glBindBuffer(target(), 0); }

void GpuBuffer::returnName()
{
    if (m_name && m_renderer)
        m_renderer->recycleBufferName(m_name);
    m_name = 0;
}

// Drops both without recycling, so the destructor then does nothing.
void GpuBuffer::detach()
{
    m_renderer = nullptr;
    m_name = 0;
}

} // namespace render::gpu
