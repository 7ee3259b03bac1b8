#pragma once
// One GL buffer object of a tessellated shape: vertex components or 16-bit
// indices, uploaded once and drawn many times. Names come from and go back
// to the renderer's pool of free buffer names.

#include <cstdint>

namespace render::gpu {

class GpuDisplayRenderer;

class GpuBuffer {
public:
    enum class Kind : uint8_t { Vertices = 0,
        Indices = 1 };

    GpuBuffer(GpuDisplayRenderer& renderer, uint32_t name)
        : m_renderer(&renderer)
        , m_name(name)
    {
    }
    ~GpuBuffer();
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;

    bool hasName() const { return m_name != 0; }
    // Both do nothing without a name.
    void uploadVertices(int32_t bytesPerComponent, int32_t components, int32_t count, const void* data);
    void uploadIndices(int32_t count, const uint16_t* data);
    void bind() const;
    void unbind() const;
    int32_t count() const { return m_count; }
    int32_t components() const { return m_components; }
    Kind kind() const { return m_kind; }
    uint32_t name() const { return m_name; }
    // Hands the name back to the pool; the buffer keeps none.
    void returnName();
    // The renderer deleted the GL object: the buffer keeps no name and
    // its owner makes a new one.
    void dropName() { m_name = 0; }
    // The renderer is going away: forget it and the name (its GL objects
    // die with the context).
    void detach();

private:
    unsigned target() const;

    GpuDisplayRenderer* m_renderer;
    uint32_t m_name;
    int32_t m_count = 0;
    int32_t m_components = 0;
    int32_t m_bytesPerComponent = 0;
    Kind m_kind = Kind::Vertices;
};

} // namespace render::gpu
