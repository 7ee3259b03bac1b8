/*
 * Copies script vectors and byte arrays into a context's index and vertex buffers. Each upload
 * takes the core buffer from the script object's holder, compares the source's length with the
 * requested count, marks the target span as uploaded, renews the core's id, hands over the
 * elements and finally writes a record holding the source data. The holder may have no core, and
 * then an upload does nothing; a core without a context raises the disposed error. The create
 * functions give the holder its core, and dispose and the destructors both let go of it through
 * the same release call.
 */
#include "render/3d/script/Buffer3DObjects.h"

#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/ScriptResource3DMaking.h"
#include "render/3d/script/UploadBytes3D.h"
#include "scriptblocks/player/ids/IndexBuffer3DIds.h"
#include "scriptblocks/player/ids/VertexBuffer3DIds.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/TypedVectorObject.h"

#include <cstring>
#include <span>
#include <vector>

namespace coreplayer {

using namespace qorex;
using context3d_errors::kBadInputSize;
namespace ids = qorex::scriptblocks::player;

namespace {

// The span only views the vector, so the vector must outlive the record call that reads it. Three
// 16-bit indices give a span of 6 bytes.
template <class T>
std::span<const uint8_t> bytesOf(const std::vector<T>& values)
{
    return { reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T) };
}

// The buffer's core an upload of 'data' goes to: null data raises, a
// buffer without a core uploads nothing, a disposed context raises.
template <class Core>
Core* uploadTarget(PlayerToplevel& top, OxmObject* data, Core* core)
{
    // Null data is tested before the core, so it raises even on a buffer that has no core left.
    top.checkNullArgument(data ? data->atom() : kNullObjectAtom, "data");
    if (core && !core->context())
        top.throwError(context3d_errors::kDisposed);
    // May be null, so callers test the result before they read the source.
    return core;
}

// The span [start, start + count) no longer waits for an upload; 3669
// (nothing changed) when it reaches past the buffer.
void markUploadedOrRaise(PlayerToplevel& top, render::BufferCore3D& core, int32_t start, int32_t count)
{
    // In the uploads here this is the only comparison with the buffer's own size; the callers'
    // checks cover the source alone. It therefore has to run before the core's upload.
    if (!core.markUploaded(uint32_t(start), uint32_t(count)))
        top.throwRangeError(kBadInputSize);
}

// The first 'count' elements of 'vector' (at least that long) as the
// record shows them, and converted to what the core buffer takes.
template <class Out, class Vector>
std::vector<typename Vector::Element> elementsOf(const Vector* vector, size_t count, std::vector<Out>& converted)
{
    // Two copies are kept: the untouched elements for the record and the converted ones for the
    // core. With a count of 0 the loop never reads 'vector', which may then be null.
    std::vector<typename Vector::Element> values(count);
    converted.resize(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = vector->getAt(uint32_t(i));
        // The conversion narrows without a check: the index 70000 becomes 4464 as a 16-bit value,
        // and a double is rounded to a float.
        converted[i] = Out(values[i]);
    }
    return values;
}

} // namespace

// The last argument is true here and false in dispose; otherwise both make the same release.
IndexBuffer3DObject::~IndexBuffer3DObject() { m_buffer.release(this, kDisposeRecord, true); }

IndexBuffer3DObject* IndexBuffer3DObject::create(PlayerToplevel& top, render::IndexBufferCore3D* core,
                                                 Context3DRecords* records)
{
    auto* object = makeScriptResource3D<IndexBuffer3DObject>(top, ids::classes::IndexBuffer3D::id);
    // The core may be null here, because the context's creation methods make the script object
    // first and test the core afterwards.
    object->m_buffer.adopt(core, records);
    return object;
}

void IndexBuffer3DObject::uploadFromVector(OxmObject* data, int32_t startOffset, int32_t count)
{
    PlayerToplevel& top = topOf(*this);
    top.checkNullArgument(data ? data->atom() : kNullObjectAtom, "data");
    // This upload makes its own checks instead of calling uploadTarget: the length is tested
    // before the context, so a vector that is too short raises the size error even when the
    // context is disposed.
    render::IndexBufferCore3D* core = m_buffer.core();
    if (!core)
        return;
    // Data that yields no uint vector counts as length 0, so only a count of 0 gets past the next
    // check.
    UIntVectorObject* vector = UIntVectorObject::fromAtom(data->atom());
    const uint32_t length = vector ? vector->length() : 0;
    if (count < 0 || length < uint32_t(count))
        top.throwRangeError(kBadInputSize);
    if (!core->context())
        top.throwError(context3d_errors::kDisposed);
    // The id is renewed ahead of the span check, so it changes even when the span is refused. The
    // byte array upload takes these two steps the other way round.
    core->renewId();
    markUploadedOrRaise(top, *core, startOffset, count);
    std::vector<uint16_t> indices;
    const std::vector<uint32_t> values = elementsOf(vector, size_t(count), indices);
    core->upload(indices.data(), uint32_t(startOffset), uint32_t(count));
    // The record carries the 32-bit values as the script gave them, not the 16-bit ones the core
    // received.
    writeContext3DRecord(m_buffer.records(), ".3d.as.IndexBuffer.upload32", "IndexBuffer3D_upload32",
                         { Context3DField::id("indexBufferId", this), Context3DField::data("source", bytesOf(values)),
                           Context3DField::integer("offset", startOffset), Context3DField::integer("count", count) });
}

void IndexBuffer3DObject::uploadFromByteArray(OxmObject* data, int32_t byteArrayOffset, int32_t startOffset, int32_t count)
{
    PlayerToplevel& top = topOf(*this);
    render::IndexBufferCore3D* core = uploadTarget(top, data, m_buffer.core());
    if (!core)
        return;
    const ByteArrayBuffer& buffer = bufferOf(data);
    const uint32_t length = buffer.getLength();
    // The offset must lie inside the array, even for a count of 0, which also keeps the
    // subtraction from wrapping. The product is taken in 64 bits. With length 10 and offset 4, 6
    // bytes remain: a count of 3 passes and 4 raises.
    if (byteArrayOffset < 0 || startOffset < 0 || count < 0 || uint32_t(byteArrayOffset) >= length
        || uint64_t(length - uint32_t(byteArrayOffset)) < uint64_t(count) * 2)
        top.throwRangeError(kBadInputSize);
    markUploadedOrRaise(top, *core, startOffset, count);
    core->renewId();
    const UploadBytes bytes(buffer, uint32_t(byteArrayOffset));
    // Copied into aligned 16-bit storage: the offset may be odd.
    std::vector<uint16_t> indices(static_cast<size_t>(count));
    std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
    core->upload(indices.data(), uint32_t(startOffset), uint32_t(count));
    writeContext3DRecord(m_buffer.records(), ".3d.as.IndexBuffer.upload16", "IndexBuffer3D_upload16",
                         { Context3DField::id("indexBufferId", this), Context3DField::data("source", bytesOf(indices)),
                           Context3DField::unsignedInteger("offset", uint32_t(startOffset)),
                           Context3DField::unsignedInteger("count", uint32_t(count)) });
}

void IndexBuffer3DObject::dispose() { m_buffer.release(this, kDisposeRecord, false); }

VertexBuffer3DObject::~VertexBuffer3DObject() { m_buffer.release(this, kDisposeRecord, true); }

VertexBuffer3DObject* VertexBuffer3DObject::create(PlayerToplevel& top, render::VertexBufferCore3D* core,
                                                   Context3DRecords* records)
{
    auto* object = makeScriptResource3D<VertexBuffer3DObject>(top, ids::classes::VertexBuffer3D::id);
    object->m_buffer.adopt(core, records);
    return object;
}

void VertexBuffer3DObject::uploadFromVector(OxmObject* data, int32_t startVertex, int32_t numVertices)
{
    PlayerToplevel& top = topOf(*this);
    render::VertexBufferCore3D* core = uploadTarget(top, data, m_buffer.core());
    if (!core)
        return;
    DoubleVectorObject* vector = DoubleVectorObject::fromAtom(data->atom());
    const uint32_t length = vector ? vector->length() : 0;
    // Counted in 64 bits so that the product cannot wrap: 100 vertices of 5 words need 500
    // elements. A negative numVertices becomes a count of at least 2147483648 and fails against
    // any shorter vector.
    const uint64_t words = uint64_t(uint32_t(numVertices)) * uint32_t(core->dwordsPerVertex());
    if (length < words)
        top.throwRangeError(kBadInputSize);
    core->renewId();
    markUploadedOrRaise(top, *core, startVertex, numVertices);
    std::vector<float> floats;
    const std::vector<double> values = elementsOf(vector, size_t(words), floats);
    // The core takes its start and count in vertices, while 'floats' holds words.
    core->upload(floats.data(), uint32_t(startVertex), uint32_t(numVertices));
    writeContext3DRecord(m_buffer.records(), ".3d.as.VertexBuffer.uploadDouble", "VertexBuffer3D_uploadDouble",
                         { Context3DField::id("vertexBufferId", this), Context3DField::data("source", bytesOf(values)),
                           Context3DField::integer("startVertex", startVertex),
                           Context3DField::integer("countVertices", numVertices) });
}

void VertexBuffer3DObject::uploadFromByteArray(OxmObject* data, int32_t byteArrayOffset, int32_t startVertex,
                                               int32_t numVertices)
{
    PlayerToplevel& top = topOf(*this);
    render::VertexBufferCore3D* core = uploadTarget(top, data, m_buffer.core());
    if (!core)
        return;
    const ByteArrayBuffer& buffer = bufferOf(data);
    const uint32_t length = buffer.getLength();
    // Each vertex word is 4 bytes, so 10 vertices of 3 words need 120 bytes.
    const uint32_t bytesPerVertex = uint32_t(core->dwordsPerVertex()) * 4;
    const uint64_t bytes = uint64_t(uint32_t(numVertices)) * bytesPerVertex;
    if (byteArrayOffset < 0 || uint32_t(byteArrayOffset) >= length || uint64_t(length - uint32_t(byteArrayOffset)) < bytes)
        top.throwRangeError(kBadInputSize);
    markUploadedOrRaise(top, *core, startVertex, numVertices);
    core->renewId();
    const UploadBytes source(buffer, uint32_t(byteArrayOffset));
    // The bytes go to the core as they are, without the aligned copy the index upload makes.
    core->upload(source.data(), uint32_t(startVertex), uint32_t(numVertices));
    // The recorded source is cut to the bytes this upload uses, not the rest of the array.
    writeContext3DRecord(m_buffer.records(), ".3d.as.VertexBuffer.upload", "VertexBuffer3D_upload",
                         { Context3DField::id("vertexBufferId", this), Context3DField::data("src", source.first(size_t(bytes))),
                           Context3DField::unsignedInteger("bytesPerVertex", bytesPerVertex),
                           Context3DField::unsignedInteger("startVertex", uint32_t(startVertex)),
                           Context3DField::unsignedInteger("numVertices", uint32_t(numVertices)) });
}

void VertexBuffer3DObject::dispose() { m_buffer.release(this, kDisposeRecord, false); }

} // namespace coreplayer
