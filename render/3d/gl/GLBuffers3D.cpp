/*
 * Moves vertex and index data from the caller into a client array, a CPU shadow or a GL buffer
 * object. allocate() decides between client memory and a GL name, and isValid() and upload() then
 * follow whichever of the two exists. With a shadow, upload() just records the bytes and flush()
 * sends them, so flush() must run before a draw reads the buffer. Allocation, GL uploads and
 * deletion go through inResourceScope, while flush() relies on the scope of the draw. release()
 * undoes everything and may run more than once.
 */
#include "render/3d/gl/GLBuffers3D.h"

#include "platform/eagl/GlFunctions.h"
#include "render/3d/gl/GLRenderContext3D.h"
#include "render/3d/gl/GLStage3DHost.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace render {

namespace {

GLenum usageHint(int32_t usage) { return usage == 1 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

// A new GL buffer of 'bytes' bytes bound to 'target' only while it is made;
// 0 when GL refuses the storage.
GLuint makeBufferObject(GLenum target, uint32_t bytes, int32_t usage)
{
    const eagl::GlFunctions& gl = eagl::gl();
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    if (!name)
        return 0;
    // Errors left by earlier calls are drained first, so the check after glBufferData reports this
    // allocation alone and a stale error cannot fail a good buffer.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    gl.glBindBuffer(target, name);
    gl.glBufferData(target, GLsizeiptr(bytes), nullptr, usageHint(usage));
    gl.glBindBuffer(target, 0);
    if (gl.glGetError() != GL_NO_ERROR) {
        gl.glDeleteBuffers(1, &name);
        return 0;
    }
    return name;
}

// The whole buffer's data, or a span of it, into the buffer bound to 'target'.
void sendData(GLenum target, bool whole, size_t offset, size_t bytes, const void* data, int32_t usage)
{
    // glBufferData respecifies the whole store and takes no offset, so 'whole' must mean a span
    // that starts at 0 and covers the buffer. Any other span needs storage that already exists.
    if (whole)
        eagl::gl().glBufferData(target, GLsizeiptr(bytes), data, usageHint(usage));
    else
        eagl::gl().glBufferSubData(target, GLintptr(offset), GLsizeiptr(bytes), data);
}

// A shadow is kept for vertex buffers below 32768 bytes and index buffers
// below 16384 indices.
constexpr uint32_t kShadowedVertexBytes = 32768;
constexpr uint32_t kShadowedIndices = 16384;

// Takes the name by reference and clears it whether or not the scope could be entered, so a second
// call returns at once. Destructors reach this through release(), hence the false that ends the
// scope call.
void deleteBufferObject(GLRenderContext3D& context, uint32_t& name)
{
    if (!name)
        return;
    inResourceScope(&context, [&](GLRenderContext3D&) {
        context.host().prepareDelete();
        eagl::gl().glDeleteBuffers(1, &name);
        return true;
    }, false);
    name = 0;
}

} // namespace

void GLBufferShadow::make(const GLRenderContext3D& context, uint32_t size, uint32_t limit)
{
    reset();
    // The limit is exclusive: a vertex buffer of 32764 bytes gets a shadow, one of 32768 does not.
    // If the allocation fails, the shadow stays empty and uploads take the direct path. The copy
    // starts zeroed because a flush may send bytes that no upload has written.
    if (context.capabilities().quirks.bufferShadow && size < limit)
        bytes.reset(new (std::nothrow) uint8_t[size]());
}

void GLBufferShadow::write(size_t offset, const void* data, size_t size)
{
    std::memcpy(bytes.get() + offset, data, size);
    // One high-water mark stands for all pending writes. Writing 64 bytes at offset 128 gives 192,
    // so the next flush sends bytes 0 to 191, including the 128 in front that were not part of
    // this write. That is why the copy must hold the whole buffer. The caller has already checked
    // the range.
    dirtyBytes = std::max(dirtyBytes, uint32_t(offset + size));
}

void GLBufferShadow::flush(uint32_t target, uint32_t size, int32_t usage)
{
    if (!bytes || !dirtyBytes)
        return;
    // When the mark reaches the buffer's full size the store is respecified, otherwise just the
    // leading part is replaced. The copy itself survives the flush, since later flushes start from
    // byte 0 again.
    sendData(target, dirtyBytes == size, 0, dirtyBytes, bytes.get(), usage);
    dirtyBytes = 0;
}

void GLBufferShadow::reset()
{
    bytes.reset();
    dirtyBytes = 0;
}

GLVertexBuffer3D::GLVertexBuffer3D(GLRenderContext3D* context, int32_t usage, int32_t vertexCount,
                                   int32_t dwordsPerVertex, int32_t instancesPerElement)
    : VertexBufferCore3D(context, usage, vertexCount, dwordsPerVertex, instancesPerElement)
    , m_charged(context != nullptr)
{
    m_source.identity = id();
    m_source.dwordsPerVertex = dwordsPerVertex;
    m_source.instanceStep = instancesPerElement;
}

GLVertexBuffer3D::~GLVertexBuffer3D() { release(); }

GLRenderContext3D* GLVertexBuffer3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

void GLVertexBuffer3D::detach()
{
    // release() needs context() to delete the GL name and return the charge, so it runs before the
    // base class detaches.
    release();
    VertexBufferCore3D::detach();
}

bool GLVertexBuffer3D::isValid() const
{
    return VertexBufferCore3D::isValid() && (m_source.bufferObject || m_clientData);
}

bool GLVertexBuffer3D::allocate()
{
    if (isValid())
        return true;
    if (!VertexBufferCore3D::isValid())
        return false;
    GLRenderContext3D* context = glContext();
    // Without a context there is no GL to hold the data, so that case uses client memory as well.
    if (!context || !context->capabilities().useBufferObjects) {
        m_clientData.reset(new (std::nothrow) uint8_t[byteSize()]());
        m_source.clientData = m_clientData.get();
        return m_clientData != nullptr;
    }
    return inResourceScope(context, [&](GLRenderContext3D& c) {
        m_shadow.make(c, byteSize(), kShadowedVertexBytes);
        // makeBufferObject binds and unbinds with raw GL calls, behind the context's back. A
        // remembered array binding would be wrong afterwards and could make a later bind be
        // skipped.
        c.forgetArrayBuffer();
        m_source.bufferObject = makeBufferObject(GL_ARRAY_BUFFER, byteSize(), usage());
        if (!m_source.bufferObject)
            m_shadow.reset();
        return m_source.bufferObject != 0;
    });
}

bool GLVertexBuffer3D::upload(const void* data, uint32_t first, uint32_t count)
{
    // The sum is taken in 64 bits because 32 bits could wrap: first 4294967295 with count 2 would
    // come out as 1 and pass the range check.
    if (!data || count == 0 || uint64_t(first) + count > uint64_t(vertexCount()) || !isValid())
        return false;
    const size_t vertexBytes = size_t(dwordsPerVertex()) * 4;
    // With 5 words per vertex a vertex is 20 bytes, so an upload from vertex 10 starts at byte
    // 200.
    const size_t offset = first * vertexBytes;
    const size_t bytes = count * vertexBytes;
    if (m_clientData) {
        std::memcpy(m_clientData.get() + offset, data, bytes);
        return true;
    }
    return inResourceScope(glContext(), [&](GLRenderContext3D& context) {
        context.bindArrayBuffer(m_source.identity, m_source.bufferObject);
        if (m_shadow)
            m_shadow.write(offset, data, bytes);
        else
            sendData(GL_ARRAY_BUFFER, first == 0 && count == uint32_t(vertexCount()), offset, bytes, data, usage());
        return true;
    });
}

void GLVertexBuffer3D::flush(GLRenderContext3D& context)
{
    // Tested before binding, so a draw with nothing pending leaves the array binding alone.
    if (!m_shadow.dirtyBytes)
        return;
    context.bindArrayBuffer(m_source.identity, m_source.bufferObject);
    m_shadow.flush(GL_ARRAY_BUFFER, byteSize(), usage());
}

void GLVertexBuffer3D::release()
{
    GLRenderContext3D* context = glContext();
    if (context && m_source.bufferObject) {
        // Deleting a bound buffer resets GL's binding, and GL may hand the same name out again, so
        // the cached binding must go first.
        context->forgetArrayBuffer();
        deleteBufferObject(*context, m_source.bufferObject);
    }
    m_source.bufferObject = 0;
    m_clientData.reset();
    m_shadow.reset();
    m_source.clientData = nullptr;
    // The charge is returned even if no storage was ever made, since it dates from construction.
    // Clearing the flag keeps the destructor from returning it again after detach().
    if (context && m_charged)
        context->release(ResourceKind::kVertexBuffer, byteSize());
    m_charged = false;
}

GLIndexBuffer3D::GLIndexBuffer3D(GLRenderContext3D* context, int32_t usage, int32_t indexCount)
    : IndexBufferCore3D(context, usage, indexCount)
    , m_charged(context != nullptr)
{
}

GLIndexBuffer3D::~GLIndexBuffer3D() { release(); }

GLRenderContext3D* GLIndexBuffer3D::glContext() const { return static_cast<GLRenderContext3D*>(context()); }

void GLIndexBuffer3D::detach()
{
    release();
    IndexBufferCore3D::detach();
}

bool GLIndexBuffer3D::isValid() const { return IndexBufferCore3D::isValid() && (m_bufferObject || m_clientData); }

bool GLIndexBuffer3D::allocate()
{
    if (isValid())
        return true;
    if (!IndexBufferCore3D::isValid())
        return false;
    const uint32_t bytes = uint32_t(indexCount()) * 2;
    GLRenderContext3D* context = glContext();
    if (!context || !context->capabilities().useBufferObjects) {
        m_clientData.reset(new (std::nothrow) uint16_t[size_t(indexCount())]());
        return m_clientData != nullptr;
    }
    return inResourceScope(context, [&](GLRenderContext3D& c) {
        // Both sides are in bytes at two per index: 16383 indices make 32766 bytes and are
        // shadowed, 16384 make 32768 and are not.
        m_shadow.make(c, bytes, uint32_t(kShadowedIndices) * 2);
        // As for vertex buffers, the raw binds that follow would leave the cached element binding
        // stale.
        c.forgetElementBuffer();
        m_bufferObject = makeBufferObject(GL_ELEMENT_ARRAY_BUFFER, bytes, usage());
        if (!m_bufferObject)
            m_shadow.reset();
        return m_bufferObject != 0;
    });
}

bool GLIndexBuffer3D::upload(const void* data, uint32_t first, uint32_t count)
{
    if (!data || uint64_t(first) + count > uint64_t(indexCount()) || !isValid())
        return false;
    const auto* indices = static_cast<const uint16_t*>(data);
    if (m_clientData)
        return storeIndices16(indices, m_clientData.get() + first, count);
    return inResourceScope(glContext(), [&](GLRenderContext3D& context) {
        context.bindElementBuffer(id(), m_bufferObject);
        // A false result ends the upload before the shadow or the GL buffer changes. What is sent
        // below is the caller's own array, not a converted copy.
        if (!storeIndices16(indices, nullptr, count))
            return false;
        if (m_shadow)
            m_shadow.write(size_t(first) * 2, data, size_t(count) * 2);
        else
            sendData(GL_ELEMENT_ARRAY_BUFFER, first == 0 && count == uint32_t(indexCount()), size_t(first) * 2,
                     size_t(count) * 2, data, usage());
        return true;
    });
}

void GLIndexBuffer3D::flush(GLRenderContext3D& context)
{
    if (!m_shadow.dirtyBytes)
        return;
    // The flush writes to whatever is bound to the element target, so this buffer has to be bound
    // first.
    context.bindElementBuffer(id(), m_bufferObject);
    m_shadow.flush(GL_ELEMENT_ARRAY_BUFFER, uint32_t(indexCount()) * 2, usage());
}

// Follows the same order as the vertex buffer: forget the binding, delete the name, drop the CPU
// copies, then return the charge once.
void GLIndexBuffer3D::release()
{
    GLRenderContext3D* context = glContext();
    if (context && m_bufferObject) {
        context->forgetElementBuffer();
        deleteBufferObject(*context, m_bufferObject);
    }
    m_bufferObject = 0;
    m_clientData.reset();
    m_shadow.reset();
    if (context && m_charged)
        context->release(ResourceKind::kIndexBuffer, uint32_t(indexCount()) * 2);
    m_charged = false;
}

} // namespace render
