#pragma once
// The native halves of zolvo.display3D::IndexBuffer3D and VertexBuffer3D:
// a counted reference to a context's core buffer, made only by the
// context's creation methods (script construction raises ArgumentError
// 2012). dispose and the finaliser release it, writing their record once.
// The uploads check sizes and ranges before anything changes, then hand
// the core buffer 16-bit indices or 32-bit vertex words.

#include "render/3d/core/BufferCores3D.h"
#include "render/3d/script/ScriptResource3D.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/OxmObject.h"

namespace coreplayer {

class PlayerToplevel;

class IndexBuffer3DObject final : public qorex::OxmObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.IndexBuffer.dispose", "IndexBuffer3D_dispose",
                                                      "indexBufferId" };

    IndexBuffer3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    ~IndexBuffer3DObject() override;
    // A new IndexBuffer3D of 'top' over 'core' (its reference is taken).
    static IndexBuffer3DObject* create(PlayerToplevel& top, render::IndexBufferCore3D* core, Context3DRecords* records);

    // ---- Natives ----
    void uploadFromVector(qorex::OxmObject* data, int32_t startOffset, int32_t count);
    void uploadFromByteArray(qorex::OxmObject* data, int32_t byteArrayOffset, int32_t startOffset, int32_t count);
    void dispose();

    render::IndexBufferCore3D* buffer() const { return m_buffer.core(); }

private:
    ScriptResource3D<render::IndexBufferCore3D> m_buffer;
};

class VertexBuffer3DObject : public qorex::OxmObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.VertexBuffer.dispose", "VertexBuffer3D_dispose",
                                                      "vertexBufferId" };

    VertexBuffer3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    ~VertexBuffer3DObject() override;
    static VertexBuffer3DObject* create(PlayerToplevel& top, render::VertexBufferCore3D* core, Context3DRecords* records);

    // ---- Natives ----
    void uploadFromVector(qorex::OxmObject* data, int32_t startVertex, int32_t numVertices);
    void uploadFromByteArray(qorex::OxmObject* data, int32_t byteArrayOffset, int32_t startVertex, int32_t numVertices);
    void dispose();

    render::VertexBufferCore3D* buffer() const { return m_buffer.core(); }

private:
    ScriptResource3D<render::VertexBufferCore3D> m_buffer;
};

class IndexBuffer3DClass final : public qorex::ClassClosure {
public:
    explicit IndexBuffer3DClass(qorex::DispatchTable* cvtable) : ClassClosure(cvtable) { }
    IndexBuffer3DClass(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    {
    }
};

class VertexBuffer3DClass final : public qorex::ClassClosure {
public:
    explicit VertexBuffer3DClass(qorex::DispatchTable* cvtable) : ClassClosure(cvtable) { }
    VertexBuffer3DClass(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    {
    }
};

} // namespace coreplayer
