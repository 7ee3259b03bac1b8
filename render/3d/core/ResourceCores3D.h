#pragma once
// The core parts of the resource classes the context's state and its
// placeholder need: textures with their format and size, programs with
// their one-byte charge, and the two buffer kinds with their counts. A
// back end derives its GL objects from these.

#include "render/3d/core/RenderResource3D.h"

#include <cstdint>

namespace render {

// What every texture kind shares.
class TextureCore3D : public RenderResource3D {
public:
    TextureCore3D(RenderContext3D* context, int32_t format) : RenderResource3D(context), m_format(format) { }

    virtual bool uploadLevel() = 0;
    // The device encoding of a compressed format (0: none).
    virtual void setCompressedKind(int32_t kind) { m_compressedKind = kind; }
    virtual int32_t compressedKind() const { return m_compressedKind; }
    // GL storage for the texture (the back end's).
    virtual bool allocate() = 0;
    // A render target's levels became defined (of cube face 'face').
    virtual void markLevelsDefined(int32_t face) { }
    // The size as a render target; false for a kind that cannot be one.
    virtual bool targetSize(int32_t& width, int32_t& height) const { return false; }
    void markCleared() override { m_cleared = m_everCleared = true; }

    int32_t format() const { return m_format; }
    void setFormat(int32_t format) { m_format = format; }
    bool cleared() const { return m_cleared; }
    bool everCleared() const { return m_everCleared; }

private:
    int32_t m_format = 0;
    int32_t m_compressedKind = 0;
    bool m_cleared = false;
    bool m_everCleared = false;
};

// A 2D texture: valid once it has a size and a format of 1 to 15.
class Texture2DCore3D : public TextureCore3D {
public:
    Texture2DCore3D(RenderContext3D* context, int32_t width, int32_t height, int32_t format)
        : TextureCore3D(context, format), m_width(width), m_height(height)
    {
    }
    int32_t kind() const override { return ResourceKind::kTexture; }
    bool isValid() const override { return m_width != 0 && m_height != 0 && format() >= 1 && format() <= 15; }
    bool targetSize(int32_t& width, int32_t& height) const override
    {
        width = m_width;
        height = m_height;
        return true;
    }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class CubeTextureCore3D : public TextureCore3D {
public:
    CubeTextureCore3D(RenderContext3D* context, int32_t edge, int32_t format) : TextureCore3D(context, format), m_edge(edge) { }
    int32_t kind() const override { return ResourceKind::kCubeTexture; }
    bool isValid() const override { return m_edge != 0 && format() >= 1 && format() <= 15; }
    bool targetSize(int32_t& width, int32_t& height) const override
    {
        width = height = m_edge;
        return true;
    }
    // The edge asked for (the core's own edge).
    virtual int32_t requestedEdge() const { return m_edge; }
    int32_t edge() const { return m_edge; }

private:
    int32_t m_edge = 0;
};

class ProgramCore3D : public RenderResource3D {
public:
    explicit ProgramCore3D(RenderContext3D* context) : RenderResource3D(context) { }
    int32_t kind() const override { return ResourceKind::kProgram; }
    // Both stages' bytecode (the back end's).
    virtual bool upload(const uint8_t* vertex, uint32_t vertexSize, const uint8_t* fragment, uint32_t fragmentSize) = 0;
    // Whether the program holds its one-byte charge of the context.
    bool counted() const { return m_counted; }
    void setCounted(bool counted) { m_counted = counted; }

private:
    bool m_counted = false;
};

class BufferCore3D : public RenderResource3D {
public:
    BufferCore3D(RenderContext3D* context, int32_t usage) : RenderResource3D(context), m_usage(usage) { }
    int32_t usage() const { return m_usage; }   // 0 static, 1 dynamic
    virtual bool upload(const void* data, uint32_t first, uint32_t count) = 0;
    virtual bool allocate() = 0;

private:
    int32_t m_usage = 0;
};

class IndexBufferCore3D : public BufferCore3D {
public:
    IndexBufferCore3D(RenderContext3D* context, int32_t usage, int32_t indexCount)
        : BufferCore3D(context, usage), m_indexCount(indexCount)
    {
    }
    int32_t kind() const override { return ResourceKind::kIndexBuffer; }
    bool isValid() const override { return m_indexCount != 0; }
    int32_t indexCount() const { return m_indexCount; }
    uint16_t smallestIndex() const { return m_smallestIndex; }
    uint16_t largestIndex() const { return m_largestIndex; }

private:
    int32_t m_indexCount = 0;
    uint16_t m_smallestIndex = 65535;
    uint16_t m_largestIndex = 0;
};

class VertexBufferCore3D : public BufferCore3D {
public:
    VertexBufferCore3D(RenderContext3D* context, int32_t usage, int32_t vertexCount, int32_t dwordsPerVertex,
                       int32_t instancesPerElement)
        : BufferCore3D(context, usage), m_dwordsPerVertex(dwordsPerVertex), m_vertexCount(vertexCount),
          m_instancesPerElement(instancesPerElement)
    {
    }
    int32_t kind() const override { return ResourceKind::kVertexBuffer; }
    bool isValid() const override { return m_dwordsPerVertex != 0 && m_vertexCount != 0; }
    int32_t dwordsPerVertex() const { return m_dwordsPerVertex; }
    int32_t vertexCount() const { return m_vertexCount; }
    int32_t instancesPerElement() const { return m_instancesPerElement; }

private:
    int32_t m_dwordsPerVertex = 0;
    int32_t m_vertexCount = 0;
    int32_t m_instancesPerElement = 0;
};

} // namespace render
