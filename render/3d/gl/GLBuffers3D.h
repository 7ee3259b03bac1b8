#pragma once
// The vertex and index buffers of the 3D context's GL back end: the data
// lives in a GL buffer object, or in client memory on a device whose
// driver wants client arrays. Storage is made when the buffer is made;
// uploads write through at once (a draw-time shadow copy for drivers that
// prefer one is not kept here).

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/gl/GLVertexStreams.h"

#include <cstdint>
#include <memory>

namespace render {

class GLRenderContext3D;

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

    // What a draw's vertex stream reads of it.
    const GLStreamSource& streamSource() const { return m_source; }

private:
    GLRenderContext3D* glContext() const;
    uint32_t byteSize() const { return uint32_t(vertexCount()) * uint32_t(dwordsPerVertex()) * 4; }

    GLStreamSource m_source;
    std::unique_ptr<uint8_t[]> m_clientData;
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

    uint32_t bufferObject() const { return m_bufferObject; }
    // The indices in client memory; null with a buffer object.
    const uint16_t* clientData() const { return m_clientData.get(); }

private:
    GLRenderContext3D* glContext() const;

    uint32_t m_bufferObject = 0;
    std::unique_ptr<uint16_t[]> m_clientData;
    bool m_charged = false;
};

} // namespace render
