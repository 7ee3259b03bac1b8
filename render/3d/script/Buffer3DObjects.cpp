#include "render/3d/script/Buffer3DObjects.h"

#include "render/3d/script/ScriptResource3DMaking.h"
#include "scriptblocks/player/ids/IndexBuffer3DIds.h"
#include "scriptblocks/player/ids/VertexBuffer3DIds.h"

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

IndexBuffer3DObject::~IndexBuffer3DObject() { m_buffer.release(this, kDisposeRecord, true); }

IndexBuffer3DObject* IndexBuffer3DObject::create(PlayerToplevel& top, render::IndexBufferCore3D* core,
                                                 Context3DRecords* records)
{
    auto* object = makeScriptResource3D<IndexBuffer3DObject>(top, ids::classes::IndexBuffer3D::id);
    object->m_buffer.adopt(core, records);
    return object;
}

void IndexBuffer3DObject::uploadFromVector(OxmObject*, int32_t, int32_t) { raiseNotImplemented(*this, "uploadFromVector"); }

void IndexBuffer3DObject::uploadFromByteArray(OxmObject*, int32_t, int32_t, int32_t)
{
    raiseNotImplemented(*this, "uploadFromByteArray");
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

void VertexBuffer3DObject::uploadFromVector(OxmObject*, int32_t, int32_t) { raiseNotImplemented(*this, "uploadFromVector"); }

void VertexBuffer3DObject::uploadFromByteArray(OxmObject*, int32_t, int32_t, int32_t)
{
    raiseNotImplemented(*this, "uploadFromByteArray");
}

void VertexBuffer3DObject::dispose() { m_buffer.release(this, kDisposeRecord, false); }

} // namespace coreplayer
