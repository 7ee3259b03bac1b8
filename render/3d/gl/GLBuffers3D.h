#pragma once
// The vertex and index buffers of the 3D context's GL back end: the data
// lives in a GL buffer object, or in client memory on a device whose
// driver wants client arrays. Storage is made when the buffer is made.
// Uploads write through at once, except on drivers with the buffer-shadow
// quirk: a small buffer keeps a CPU copy that uploads write into, and the
// first draw using it sends what changed, from byte 0, in one call.

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/gl/GLVertexStreams.h"

#include <cstdint>
#include <memory>

namespace render {

class GLRenderContext3D;

// The CPU copy of a shadowed buffer and the bytes from 0 that GL has not
// received (0: nothing pending).
struct GLBufferShadow {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t dirtyBytes = 0;

    explicit operator bool() const { return bytes != nullptr; }
    // Made only when 'size' is below 'limit' on a driver with the quirk.
    void make(const GLRenderContext3D& context, uint32_t size, uint32_t limit);
    void write(size_t offset, const void* data, size_t size);
    // Sends the pending bytes to the buffer bound to 'target' ('size'
    // the whole buffer's bytes).
    void flush(uint32_t target, uint32_t size, int32_t usage);
    void reset();
};

class GLVertexBuffer3D final : public VertexBufferCore3D {
public:
    GLVertexBuffer3D(GLRenderContext3D* context, int32_t usage, int32_t vertexCount, int32_t dwordsPerVertex,
                     int32_t instancesPerElement);
    ~GLVertexBuffer3D() override;

    void detach() override;
    bool isValid() const override;
    // 'count' vertices of 32-bit words from vertex 'first'.
    bool upload(const void* data, uint32_t first, uint32_t count) override;
    bool allocate() override;
    void release();
    // Inside the draw's scope: sends a shadow's pending bytes.
    void flush(GLRenderContext3D& context);

    // What a draw's vertex stream reads of it.
    const GLStreamSource& streamSource() const { return m_source; }
    bool shadowed() const { return bool(m_shadow); }

private:
    GLRenderContext3D* glContext() const;
    uint32_t byteSize() const { return uint32_t(vertexCount()) * uint32_t(dwordsPerVertex()) * 4; }

    GLStreamSource m_source;
    std::unique_ptr<uint8_t[]> m_clientData;
    GLBufferShadow m_shadow;
    // The bytes the creator admitted, given back once.
    bool m_charged = false;
};

class GLIndexBuffer3D final : public IndexBufferCore3D {
public:
    GLIndexBuffer3D(GLRenderContext3D* context, int32_t usage, int32_t indexCount);
    ~GLIndexBuffer3D() override;

    void detach() override;
    bool isValid() const override;
    // 'count' 16-bit indices from index 'first'.
    bool upload(const void* data, uint32_t first, uint32_t count) override;
    bool allocate() override;
    void release();
    // Inside the draw's scope: sends a shadow's pending bytes.
    void flush(GLRenderContext3D& context);

    uint32_t bufferObject() const { return m_bufferObject; }
    bool shadowed() const { return bool(m_shadow); }
    // The indices in client memory; null with a buffer object.
    const uint16_t* clientData() const { return m_clientData.get(); }

private:
    GLRenderContext3D* glContext() const;

    uint32_t m_bufferObject = 0;
    std::unique_ptr<uint16_t[]> m_clientData;
    GLBufferShadow m_shadow;
    bool m_charged = false;
};

} // namespace render
