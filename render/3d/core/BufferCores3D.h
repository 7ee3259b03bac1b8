#pragma once
// The core parts of the index and vertex buffers of a 3D context: the
// buffer-usage code, the element ranges that were never uploaded (a draw
// refuses a buffer until they are all gone) and, for index buffers, the
// smallest and largest index stored, which the draw checks compare with the
// vertex counts of the streams. A back end derives its GL buffers from these.

#include "render/3d/core/RenderResource3D.h"

#include <cstdint>
#include <vector>

namespace render {

// The element ranges [start, end) of a buffer not yet uploaded.
class PendingUploads {
public:
    struct Range {
        uint32_t start;
        uint32_t end;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // One range [0, total).
    void init(uint32_t total);
    // Removes [start, start + count); false (and nothing changed) when the
    // range reaches past the total.
    bool markUploaded(uint32_t start, uint32_t count);
    bool fullyUploaded() const { return m_ranges.empty(); }
    uint32_t total() const { return m_total; }
    const std::vector<Range>& ranges() const { return m_ranges; }

private:
    uint32_t m_total = 0;
    std::vector<Range> m_ranges;   // ascending, disjoint
};

class BufferCore3D : public RenderResource3D {
public:
    BufferCore3D(RenderContext3D* context, int32_t usage) : RenderResource3D(context), m_usage(usage) { }
    int32_t usage() const { return m_usage; }   // 0 static, 1 dynamic
    virtual bool upload(const void* data, uint32_t first, uint32_t count) = 0;
    virtual bool allocate() = 0;

    void initPendingUploads(uint32_t total) { m_pending.init(total); }
    bool markUploaded(uint32_t start, uint32_t count) { return m_pending.markUploaded(start, count); }
    bool fullyUploaded() const { return m_pending.fullyUploaded(); }
    const PendingUploads& pendingUploads() const { return m_pending; }

private:
    int32_t m_usage = 0;
    PendingUploads m_pending;
};

class IndexBufferCore3D : public BufferCore3D {
public:
    IndexBufferCore3D(RenderContext3D* context, int32_t usage, int32_t indexCount)
        : BufferCore3D(context, usage), m_indexCount(indexCount)
    {
    }
    int32_t kind() const override { return ResourceKind::kIndexBuffer; }
    bool isValid() const override { return m_indexCount != 0; }

    // Notes 'count' indices in the smallest and largest index (a store of
    // the whole buffer starts them afresh) and copies them to 'destination'
    // when one is given; false when 'count' is above the index count. The
    // 32-bit form keeps the low 16 bits of each value.
    bool storeIndices16(const uint16_t* source, uint16_t* destination, uint32_t count);
    bool storeIndices32(const uint32_t* source, uint16_t* destination, uint32_t count);

    int32_t indexCount() const { return m_indexCount; }
    uint16_t smallestIndex() const { return m_smallestIndex; }
    uint16_t largestIndex() const { return m_largestIndex; }

private:
    template <class T>
    bool store(const T* source, uint16_t* destination, uint32_t count);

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
