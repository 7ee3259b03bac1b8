#include "player/display/script/objects/TransformObject.h"

#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayGeometry.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/display/surface/RenderSurface.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/geom/script/ColorTransformNatives.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "render/raster/projection3d/Projection3D.h"
#include "scriptblocks/player/ids/Matrix3DIds.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "scriptblocks/player/ids/PerspectiveProjectionIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;
namespace M3 = render::Matrix3DMath;

namespace {

// From this movie version a null matrix makes the object 3D.
constexpr int32_t kNullMatrixMakes3DVersion = 10;

PlayerToplevel* toplevelOf(OxmObject* object) { return static_cast<PlayerToplevel*>(object->toplevel()); }

[[noreturn]] void throwNull(OxmObject* self, const char* name)
{
    self->toplevel()->throwArgumentError(kNullParameter, self->core()->strings().internConstantString(name));
}

int32_t runningMovieVersion(OxmObject* self)
{
    ScriptMovie* movie = toplevelOf(self)->currentScriptPlayer();
    return movie ? movie->version() : 0;
}

// After a setter: the node changed and was moved by script.
void markChanged(SObject* node)
{
    node->modify(SObject::kChanged);
    node->setFlags(SObject::kScriptMoved);
}

// The node's concatenated 3D matrix in pixels.
render::Matrix44 concatenated3DInPixels(SObject* node)
{
    render::Matrix44 m;
    node->getMatrix3D(m);
    const float s = float(kTwipsPerPixel) / float(DisplayList::antialiasFactorOfNode(node));
    M3::scaleAxes(m, s, s, s, 0);
    m[12] /= kTwipsPerPixel;
    m[13] /= kTwipsPerPixel;
    m[14] /= kTwipsPerPixel;
    return m;
}

Matrix3DObject* newMatrix3D(PlayerToplevel* top, const render::Matrix44& values)
{
    ClassClosure* cls = top->playerClass(ids::classes::Matrix3D::id);
    Atom argv[1] = {cls->atom()};
    auto* made = atomPointer<Matrix3DObject>(cls->construct(0, argv));
    made->matrix() = values;
    return made;
}

} // namespace

bool TransformObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_displayObject);
    return false;
}

SObject* TransformObject::node() const { return m_displayObject ? m_displayObject->node() : nullptr; }

void TransformObject::ctor(DisplayObject* displayObject)
{
    if (!displayObject)
        throwNull(this, "displayObject");
    KKgc::GC::writeBarrier(gc(), this, &m_displayObject, displayObject);
}

// ---- 2D matrix and colour ----

OxmObject* TransformObject::get_matrix()
{
    SObject* n = node();
    if (!n || n->is3D())
        return nullptr;
    return newScriptMatrix(toplevelOf(this), n->matrix());
}

void TransformObject::set_matrix(OxmObject* value)
{
    if (!value && runningMovieVersion(this) < kNullMatrixMakes3DVersion)
        throwNull(this, "matrix");
    SObject* n = node();
    if (!n)
        return;
    if (!value) {
        ensure3DData(n, false);
    } else {
        if (n->is3D())
            m_displayObject->drop3D();
        render::MATRIX m;
        scriptMatrixToMATRIX(value, n->usesFloatMatrices(), m);
        n->matrix() = m;
        n->recomputeScaleAndRotation();
        n->onMatrixChanged(n->findAncestorWith3D());
    }
    markChanged(n);
}

ColorTransformObject* TransformObject::get_colorTransform()
{
    SObject* n = node();
    return n ? static_cast<ColorTransformObject*>(newScriptColorTransform(toplevelOf(this), n->aux().colorTransform))
             : nullptr;
}

void TransformObject::set_colorTransform(ColorTransformObject* value)
{
    if (!value)
        throwNull(this, "colorTransform");
    SObject* n = node();
    if (!n)
        return;
    render::ColorTransform ct;
    scriptColorTransformToRecord(value, ct);
    n->setColorTransform(ct);
    markChanged(n);
}

OxmObject* TransformObject::get_concatenatedMatrix()
{
    SObject* n = node();
    if (!n || n->is3D())
        return nullptr;
    const DoubleMatrix m = n->concatenatedMatrix();
    ClassClosure* cls = toplevelOf(this)->playerClass(ids::classes::Matrix::id);
    OxmCore* c = core();
    Atom argv[7] = {cls->atom(), c->doubleToAtom(m.a), c->doubleToAtom(m.b), c->doubleToAtom(m.c),
                    c->doubleToAtom(m.d), c->doubleToAtom(m.tx), c->doubleToAtom(m.ty)};
    return atomPointer<OxmObject>(cls->construct(6, argv));
}

ColorTransformObject* TransformObject::get_concatenatedColorTransform()
{
    SObject* n = node();
    return n ? static_cast<ColorTransformObject*>(newScriptColorTransform(toplevelOf(this), n->concatenatedColorTransform()))
             : nullptr;
}

OxmObject* TransformObject::get_pixelBounds()
{
    SObject* n = node();
    if (!n)
        return nullptr;
    const PixelsRect r = n->pixelBounds();
    if (r.isEmpty())
        return newScriptRectangle(toplevelOf(this), 0, 0, 0, 0);
    return newScriptRectangle(toplevelOf(this), r.r.xmin, r.r.ymin, r.r.xmax - r.r.xmin, r.r.ymax - r.r.ymin);
}

// ---- 3D ----

Matrix3DObject* TransformObject::get_matrix3D()
{
    SObject* n = node();
    if (!n)
        return nullptr;
    if (Matrix3DObject* attached = m_displayObject->attachedMatrix3D())
        return attached;
    if (!n->is3D())
        return nullptr;
    Matrix3DObject* made = newMatrix3D(toplevelOf(this), M3::identity());
    m_displayObject->attachMatrix3D(made);
    made->pullFromOwner();
    return made;
}

void TransformObject::set_matrix3D(Matrix3DObject* value)
{
    SObject* n = node();
    if (!n)
        return;
    if (!value) {
        if (n->is3D()) {
            m_displayObject->drop3D();
            n->onMatrixChanged(n->findAncestorWith3D());
        }
    } else {
        if (value->owner() == m_displayObject)
            return;
        if (value->owner())
            toplevel()->throwArgumentError(kMatrix3DOfOtherObject);
        if (M3::determinant(value->matrix()) == 0.0f)
            toplevel()->throwArgumentError(kSingularMatrix3D);
        const bool was3D = n->is3D();
        ensure3DData(n, false);
        m_displayObject->attachMatrix3D(value);
        value->push();
        if (!was3D)
            n->onMatrixChanged(n->findAncestorWith3D());
    }
    if (Surface3D* data = surface3DOf(n))
        data->invalidateComponents();
    if (RenderSurface* own = n->aux().cacheSurface)
        own->setCacheDirty(true);
    markChanged(n);
}

Matrix3DObject* TransformObject::getRelativeMatrix3D(DisplayObject* relativeTo)
{
    if (!relativeTo)
        throwNull(this, "relativeTo");
    SObject* n = node();
    SObject* other = relativeTo->node();
    if (!n || !other || !n->is3D())
        return nullptr;
    render::Matrix44 mine = concatenated3DInPixels(n);
    render::Matrix44 theirs;
    if (other->is3D()) {
        theirs = concatenated3DInPixels(other);
    } else {
        const DoubleMatrix m = other->concatenatedMatrix();
        render::MATRIX flat;
        render::MATRIX::setIdentity(flat, true);
        render::MATRIX::set(flat, m.a, m.b, m.c, m.d, 0, 0);
        M3::fromMATRIX(theirs, flat, 1.0f);
        theirs[12] = float(m.tx);
        theirs[13] = float(m.ty);
    }
    M3::invert(theirs);
    render::Matrix44 product;
    M3::multiply(product, mine, theirs);
    return newMatrix3D(toplevelOf(this), product);
}

PerspectiveProjectionObject* TransformObject::get_perspectiveProjection()
{
    SObject* n = node();
    if (!n)
        return nullptr;
    if (!n->aux().projection) {
        DisplayList* list = n->getDisplayList();
        if (!list && n->player())
            list = displayTreeOf(*n->player()).rootList;
        if (DisplayObject::movieRootNode(n) != n || !list)
            return nullptr;
        n->setPerspectiveProjection(&list->defaultProjection());
    }
    ClassClosure* cls = toplevelOf(this)->playerClass(ids::classes::PerspectiveProjection::id);
    Atom argv[1] = {cls->atom()};
    auto* made = static_cast<PerspectiveProjectionObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
    made->setOwner(m_displayObject);
    return made;
}

void TransformObject::set_perspectiveProjection(PerspectiveProjectionObject* value)
{
    SObject* n = node();
    if (!n)
        return;
    if (!value) {
        n->setPerspectiveProjection(nullptr);
    } else {
        render::Projection3D copy = value->projection(false);
        copy.valid = 0;
        n->setPerspectiveProjection(&copy);
    }
    n->modify(SObject::kChanged);
}

} // namespace coreplayer
