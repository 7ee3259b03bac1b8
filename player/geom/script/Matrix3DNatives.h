#pragma once
// The native classes of zolvo.geom's Matrix3D and PerspectiveProjection.
//
// A Matrix3DObject holds its 4x4 matrix in pixels and, while it is a display
// node's 3D transform, that node: every mutation is then pushed into the
// node's record (translation times 20), and detaching pulls the node's last
// values back. A PerspectiveProjectionObject embeds a projection used while it
// is not attached or its node has none of its own.

#include "gc/barriers/GCMember.h"
#include "gc/collector/GCObject.h"
#include "player/geom/script/Transform3DOwner.h"
#include "render/raster/matrix3d/Matrix3DMath.h"
#include "render/raster/projection3d/Projection3D.h"
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class Matrix3DObject final : public OxmObject {
public:
    Matrix3DObject(DispatchTable* ivtable, OxmObject* delegate);
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    render::Matrix44& matrix() { return m_matrix; }
    coreplayer::Transform3DOwner* owner() const { return m_owner; }

    // Copies the values into the owner's record (translation times 20) and
    // marks it changed; an owner without a record is forgotten instead.
    void pushToOwner();
    // Takes the owner's values (translation times 0.05) when attached.
    void pullFromOwner();
    // The same owner: nothing. Detaching from an owner pulls first.
    void setOwner(coreplayer::Transform3DOwner* owner);
    // pushToOwner when attached.
    void push()
    {
        if (m_owner)
            pushToOwner();
    }

private:
    render::Matrix44 m_matrix;
    coreplayer::Transform3DOwner* m_owner = nullptr;
    KKgc::GCMember<KKgc::GCTraceableObject> m_ownerObject;
};

class Matrix3DClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

class PerspectiveProjectionObject final : public OxmObject {
public:
    PerspectiveProjectionObject(DispatchTable* ivtable, OxmObject* delegate) : OxmObject(ivtable, delegate) { }
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The owner's own projection when attached and present (marking the
    // owner changed when asked), else the embedded one.
    render::Projection3D& projection(bool markChanged);
    // Recomputes the current projection from the owner's frame (a 500 × 500
    // pixel viewport, anti-alias 4 and a unit scale without one) and, when it
    // is the owner's, copies it into the embedded one.
    void refresh();
    // Stores the owner and refreshes from its projection.
    void setOwner(coreplayer::Transform3DOwner* owner);
    coreplayer::Transform3DOwner* owner() const { return m_owner; }
    render::Projection3D& embedded() { return m_embedded; }

private:
    render::Projection3D m_embedded;
    coreplayer::Transform3DOwner* m_owner = nullptr;
    KKgc::GCMember<KKgc::GCTraceableObject> m_ownerObject;
};

class PerspectiveProjectionClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;
};

} // namespace qorex
