/*
 * Keeps script-side 3D matrix and projection objects in step with the display node they are
 * attached to. The script side holds matrix translation in pixels and the node's record holds it
 * multiplied by 20, so it is rescaled in both directions. Each attachment is a raw owner pointer
 * used for calls plus a traced member that the collector marks, and the two must change together.
 */
#include "player/geom/script/Matrix3DNatives.h"

#include "gc/collector/GC.h"

namespace qorex {

namespace M3 = render::Matrix3DMath;

namespace {

constexpr float kPixelsToTwips = 20.0f;
constexpr float kTwipsToPixels = 0.05f;

} // namespace

Matrix3DObject::Matrix3DObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate)
{
    M3::copy(m_matrix, M3::identity());
}

bool Matrix3DObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_ownerObject.get());
    return false;
}

void Matrix3DObject::pushToOwner()
{
    render::Matrix44* record = m_owner ? m_owner->matrix3DRecord() : nullptr;
    if (!record) {
        // Both pointers are dropped together, so later calls to push() do nothing until a new
        // owner is set.
        m_owner = nullptr;
        m_ownerObject.set(gc(), this, nullptr);
        return;
    }
    *record = m_matrix;
    // Elements 12 to 14 are the x, y and z translation: 5 pixels become 100 in the record. Element
    // 15 keeps the value copied above.
    for (int i = 12; i < 15; ++i)
        (*record)[i] = m_matrix[i] * kPixelsToTwips;
    m_owner->matrix3DChanged();
}

void Matrix3DObject::pullFromOwner()
{
    const render::Matrix44* record = m_owner ? m_owner->matrix3DRecord() : nullptr;
    if (!record)
        return;
    m_matrix = *record;
    for (int i = 12; i < 15; ++i)
        m_matrix[i] = (*record)[i] * kTwipsToPixels;
}

void Matrix3DObject::setOwner(coreplayer::Transform3DOwner* owner)
{
    if (owner == m_owner)
        return;
    // The pull has to run while m_owner still points at the old node. Moving straight from one
    // node to another does not pull.
    if (!owner)
        pullFromOwner();
    m_owner = owner;
    m_ownerObject.set(gc(), this, owner ? owner->traced() : nullptr);
}

bool PerspectiveProjectionObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_ownerObject.get());
    return false;
}

render::Projection3D& PerspectiveProjectionObject::projection(bool markChanged)
{
    if (m_owner) {
        if (render::Projection3D* own = m_owner->ownProjection(markChanged))
            return *own;
    }
    return m_embedded;
}

void PerspectiveProjectionObject::refresh()
{
    int32_t width = 10000, height = 10000, antialias = 4;
    render::MATRIX pixelToStage;
    render::MATRIX::setIdentity(pixelToStage, false);
    if (m_owner) {
        // The frame goes into temporaries first, so the defaults above stand whenever
        // projectionFrame returns false.
        int32_t w = 0, h = 0, aa = 4;
        render::MATRIX m;
        if (m_owner->projectionFrame(w, h, aa, m)) {
            width = w;
            height = h;
            antialias = aa;
            pixelToStage = m;
        }
    }
    render::Projection3D& current = projection(false);
    current.valid = 0;
    current.update(width, height, antialias, pixelToStage);
    // The embedded copy is what projection() falls back to once the owner is gone.
    if (&current != &m_embedded)
        m_embedded = current;
}

void PerspectiveProjectionObject::setOwner(coreplayer::Transform3DOwner* owner)
{
    // The owner is stored before refresh(), which reads the frame and the projection through it.
    m_owner = owner;
    m_ownerObject.set(gc(), this, owner ? owner->traced() : nullptr);
    refresh();
}

} // namespace qorex
