/*
 * Compares each set stream with a per-attribute record and lets a GL call through where the two
 * differ. One pass of bind() fills attributes from 0 up, a second clears those left over, and both
 * write the record that the next call compares against. The record and m_arrayBuffer mirror GL
 * state, so reset() has to follow whatever makes them stale.
 */
#include "render/3d/gl/GLVertexStreams.h"

#include "platform/eagl/GlFunctions.h"

#include <algorithm>
#include <iterator>

namespace render {

GLVertexStreams::GLVertexStreams(int32_t maxVertexAttribs)
    : m_limit(std::clamp(maxVertexAttribs, 0, kGLStreams))
{
}

void GLVertexStreams::reset()
{
    m_arrayBuffer = 0;
    // A fresh Attribute has enabled and divisor at -1, which match no real state, so the next bind
    // settles both anew.
    std::fill(std::begin(m_attributes), std::end(m_attributes), Attribute {});
}

int32_t GLVertexStreams::bind(const GLStreamBinding (&streams)[kGLStreams], bool dirty, bool respecify)
{
    const eagl::GlFunctions& gl = eagl::gl();
    if (dirty)
        for (int32_t i = 0; i < m_limit; ++i)
            gl.glVertexAttrib4f(GLuint(i), 0, 0, 0, 1);
    int32_t k = 0;
    for (const GLStreamBinding& stream : streams) {
        if (!stream.format || !stream.source)
            continue;
        const GLStreamSource& source = *stream.source;
        Attribute& a = m_attributes[k];
        // Unset streams take no index: with streams 0 and 3 set, stream 3 lands on attribute 1 and
        // bind answers 2.
        const int32_t index = k++;
        if (!dirty && !respecify && a.format == stream.format && a.identity == source.identity
            && a.byteOffset == stream.byteOffset)
            continue;
        a.format = stream.format;
        a.identity = source.identity;
        a.byteOffset = stream.byteOffset;
        const void* pointer = nullptr;
        if (source.bufferObject) {
            // m_arrayBuffer holds the buffer's identity, not its GL name. The bind must come
            // before glVertexAttribPointer, which captures the buffer bound at that moment.
            if (respecify || m_arrayBuffer != source.identity) {
                m_arrayBuffer = source.identity;
                gl.glBindBuffer(GL_ARRAY_BUFFER, source.bufferObject);
            }
            pointer = reinterpret_cast<const void*>(uintptr_t(stream.byteOffset));
        } else {
            // A client-memory pointer is read as an offset into whatever
            // array buffer is bound: none may be.
            if (m_arrayBuffer != 0 || respecify) {
                m_arrayBuffer = 0;
                gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
            }
            pointer = source.clientData + stream.byteOffset;
            a.pointerSent = false;
        }
        if (a.enabled != 1) {
            a.enabled = 1;
            a.pointerSent = false;
            if (index < m_limit)
                gl.glEnableVertexAttribArray(GLuint(index));
        }
        // The high digit is the component count: 0x30 gives 3 of GL_FLOAT, 0x41 gives 4 of
        // GL_UNSIGNED_BYTE.
        const int32_t components = stream.format >> 4;
        const bool bytes = stream.format == 0x41;
        const GLenum type = bytes ? GL_UNSIGNED_BYTE : GL_FLOAT;
        const int32_t stride = source.dwordsPerVertex * 4;
        // Spares an unchanged buffer-object stream its pointer call when 'dirty' carried it past
        // the first check. Client-memory streams cleared pointerSent above and go on.
        if (!respecify && a.pointerSent && a.pointer == pointer && a.components == components && a.stride == stride
            && a.type == type && a.normalised == bytes && a.bufferIdentity == source.identity)
            continue;
        a.pointerSent = true;
        a.pointer = pointer;
        a.components = components;
        a.stride = stride;
        a.type = type;
        a.normalised = bytes;
        a.bufferIdentity = source.identity;
        // Past the driver's limit a stream is recorded and counted, but no GL call is made for it.
        if (index >= m_limit)
            continue;
        gl.glVertexAttribPointer(GLuint(index), components, type, bytes ? GL_TRUE : GL_FALSE, stride, pointer);
        // A buffer without instances on an index that had a divisor sets it
        // back to 0: left at the old step, the attribute would advance per
        // instance for a buffer that has none.
        if (a.divisor != source.instanceStep && gl.glVertexAttribDivisor && (source.instanceStep || a.divisor != 0)) {
            gl.glVertexAttribDivisor(GLuint(index), GLuint(source.instanceStep));
            a.divisor = source.instanceStep;
        }
    }
    const int32_t setStreams = k;
    for (int32_t i = setStreams; i < kGLStreams; ++i) {
        Attribute& a = m_attributes[i];
        if (a.enabled == 0 && a.identity == 0)
            continue;
        // Disabling an attribute leaves its divisor in GL, so the record keeps it for the next
        // stream bound here.
        const int32_t divisor = a.divisor;
        a = Attribute {};
        a.enabled = 0;
        a.divisor = divisor;
        if (i < m_limit)
            gl.glDisableVertexAttribArray(GLuint(i));
    }
    return setStreams;
}

} // namespace render
