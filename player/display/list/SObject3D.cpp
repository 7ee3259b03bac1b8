// The 3D side of display nodes: the perspective a node is seen with, the
// promotion of the nodes between 3D nodes to 3D containers, and the 4 × 4
// matrices of the transform queries.

#include "player/display/list/SObject.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/RenderSurface.h"
#include "render/raster/projection3d/ProjectedQuad.h"
#include "render/raster/projection3d/Projection3D.h"

namespace coreplayer {

namespace M3 = render::Matrix3DMath;

namespace {

// Gives display nodes their perspective and their 3D matrices. onMatrixChanged turns the 2D nodes
// lying between 3D ones into 3D containers, and the matrix queries climb the parents and lean on
// that unbroken chain. Where the chain turns 2D, matrixIntoSurface collects the rest up to the
// next 3D ancestor or the stage. What they share is the 3D record on a node's cache surface; the
// factors of 20 and the anti-alias factor convert between twips, sub-samples and pixels.
int32_t surfaceFactor(const SObject* node)
{
    if (const RenderSurface* surface = node->surface())
        return surface->antialiasFactor();
    return DisplayList::antialiasFactorOfNode(node);
}

// The node's matrix, then its ancestors' up to the surface it draws into:
// a 3D ancestor's own surface, else the stage surface (stage matrix last).
render::MATRIX matrixIntoSurface(const SObject* node)
{
    render::MATRIX m = node->matrix();
    for (const SObject* a = node; a; a = a->parent()) {
        if (a != node) {
            // Stops before the 3D ancestor's own matrix is added. The node itself is not tested,
            // so a 3D node still gets its 2D part.
            if (a->is3D())
                break;
            render::MATRIX own = a->contentMatrix();
            render::MATRIX::concat(m, own, m);
        }
        if (a->isListRoot()) {
            render::MATRIX stage = a->getDisplayList()->stageMatrix();
            render::MATRIX::concat(m, stage, m);
            break;
        }
    }
    return m;
}

} // namespace

bool SObject::is3D() const
{
    const RenderSurface* surface = m_aux->cacheSurface;
    return surface && surface->surface3D() && (surface->threeDFlags() & RenderSurface::k3DActiveBits);
}

// The nearest node with a projection of its own wins, this node first. The stage root falls back
// to its list's default; the result is null if the root has no list or the chain ends without a
// stage root.
const render::Projection3D* SObject::getPerspectiveProjection() const
{
    for (const SObject* n = this; n; n = n->m_parent) {
        if (n->m_aux->projection)
            return n->m_aux->projection;
        if (n->m_characterType == kCharStageRoot) {
            DisplayList* list = n->getDisplayList();
            return list ? &list->defaultProjection() : nullptr;
        }
    }
    return nullptr;
}

void SObject::setPerspectiveProjection(const render::Projection3D* projection)
{
    // Clearing what is not set returns before privateAux(), so the node gets no private record for
    // nothing.
    if (!projection && !m_aux->projection)
        return;
    SObjectAuxiliaryData& aux = privateAux();
    if (!projection) {
        delete aux.projection;
        aux.projection = nullptr;
        return;
    }
    // The node keeps its own copy, so the caller's object may go away. A later value overwrites
    // that copy in place, while clearing deletes it and ends pointers got from
    // getPerspectiveProjection.
    if (!aux.projection)
        aux.projection = new render::Projection3D(*projection);
    else
        *aux.projection = *projection;
}

SObject* SObject::findAncestorWith3D() const
{
    for (SObject* a = m_parent; a; a = a->m_parent) {
        if (a->is3D())
            return a;
    }
    return nullptr;
}

void SObject::onMatrixChanged(SObject* ancestor3D)
{
    // Descendants come first because that pass may make this node 3D, and promote3DAncestors
    // returns at once for a 2D node. With A (3D) > B > C > D (3D) and a change on C, the first
    // call promotes C and the second promotes B.
    promote3DDescendants(ancestor3D);
    promote3DAncestors(ancestor3D);
}

// Returns whether this subtree holds a 3D node. Children are handled before their parent, and a 3D
// node passes itself down as the new ancestor, so a 2D node is promoted when it has 3D both above
// and below.
bool SObject::promote3DDescendants(SObject* ancestor3D)
{
    const bool self3D = is3D();
    SObject* passed = self3D ? this : ancestor3D;
    bool below3D = false;
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        below3D |= c->promote3DDescendants(passed);
    if (!self3D && ancestor3D && below3D)
        make3DContainer();
    return self3D || below3D;
}

void SObject::promote3DAncestors(SObject* ancestor3D)
{
    // With the 3D ancestor as direct parent there is nothing in between to promote.
    if (!is3D() || !ancestor3D || ancestor3D == m_parent)
        return;
    for (SObject* a = m_parent; a && a != ancestor3D; a = a->m_parent) {
        if (!a->is3D())
            a->make3DContainer();
    }
}

// Moves the node's 2D matrix into the 3D record of its cache surface, making the surface if
// needed. A node that is already 3D keeps its record untouched.
void SObject::make3DContainer()
{
    if (is3D())
        return;
    DisplayList* list = getDisplayList();
    if (!m_aux->cacheSurface) {
        RenderSurface* surface = new RenderSurface(list, m_player);
        setCacheSurface(surface);
        surface->release();   // the node holds the one reference
        if (m_player)
            displayTreeOf(*m_player).threeDInUse = true;
    }
    RenderSurface* surface = m_aux->cacheSurface;
    Surface3D& record = surface->ensureSurface3D();
    if (list)
        list->setHolds3DContent();
    if (m_player)
        displayTreeOf(*m_player).threeDInUse = true;
    surface->setThreeDFlags(surface->threeDFlags() | 0x30);
    modify(kChanged);
    surface->setCacheDirty(true);
    M3::fromMATRIX(record.matrix, m_matrix, 1.0f);
    record.matrixValid = false;
    // The 2D matrix now lives in the record and must be cleared after the copy. The queries
    // combine the record with matrixIntoSurface, which starts from m_matrix, so a shift of 200
    // twips would otherwise count as 400.
    render::MATRIX::setIdentity(m_matrix, usesFloatMatrices());
}

int SObject::getMatrix3D(render::Matrix44& out, const render::SPOINT* point, const render::Projection3D* projection)
{
    // getConcatenatedMatrix3D multiplies onto what 'out' holds, so it has to start as identity.
    out = M3::identity();
    if (m_parent)
        return getConcatenatedMatrix3D(out, point, projection);
    if (!is3D())
        return 0;
    // From twips to sub-samples: with a factor of 4 the scale is 0.2, and 100 twips become 20.
    const float s = float(surfaceFactor(this)) / 20.0f;
    out = m_aux->cacheSurface->surface3D()->matrix;
    M3::scaleAxes(out, s, s, s, 0);
    return 1;
}

// Returns 1 with the matrix in 'out', or 0 on a miss or a missing parent; 'out' may then hold a
// partial product. A 3D node asks its parent first and puts its own matrix in front. The climb
// ends at the first 2D node, so a 2D node between two 3D ones would cut off the outer one; the
// promotion prevents that.
int SObject::getConcatenatedMatrix3D(render::Matrix44& out, const render::SPOINT* point, const render::Projection3D* projection)
{
    if (is3D()) {
        if (!m_parent || !m_parent->getConcatenatedMatrix3D(out, point, projection))
            return 0;
        const RenderSurface* surface = m_aux->cacheSurface;
        const Surface3D& record = *surface->surface3D();
        M3::multiply(out, record.matrix, out);
        // The point is tested at each 3D level of the climb, edges counting as inside. Nodes with
        // a clip depth skip the test.
        if (point && m_aux->clipDepth == 0 && (record.stateBits & RenderSurface::k3DActiveBits)) {
            const render::SRECT& b = record.bounds;
            if (b.isEmpty() || point->x < b.xmin || point->x > b.xmax || point->y < b.ymin || point->y > b.ymax)
                return 0;
        }
        return 1;
    }
    const int32_t factor = surfaceFactor(this);
    render::MATRIX m = matrixIntoSurface(this);
    render::Matrix44 local;
    if (projection) {
        render::MATRIX toStage, fromStage;
        pixelToStageMatrix(toStage);
        render::MATRIX::invert(toStage, fromStage, true);
        // The inverse of the pixel-to-stage matrix brings the 2D chain back to pixels, the unit in
        // which the projection centre is subtracted below.
        render::MATRIX::concat(m, fromStage, m);
        M3::fromMATRIX(local, m, float(factor) / 20.0f);
        // The focal length is divided by the projection's own factor, for example 2000 / 4 = 500;
        // a factor of 0 leaves it undivided.
        const float depth = projection->aaFactor != 0.0f ? projection->focalLength / projection->aaFactor : projection->focalLength;
        M3::makeTranslation(local, -projection->centerX, -projection->centerY, depth, 0);
    } else {
        M3::fromMATRIX(local, m, float(factor) / 20.0f);
    }
    M3::multiply(out, local, out);
    return 1;
}

// Fails for a node that is not 3D, has no parent or has no display list, and also when an outer 3D
// node fails.
bool SObject::eyeMatrix(const render::Projection3D& p, render::Matrix44& out) const
{
    if (!is3D() || !m_parent || !getDisplayList())
        return false;
    // Inside a 3D node: this node's matrix and the 2-D ones up to it (twips
    // of the outer node), then the outer node's own eye matrix.
    if (const SObject* outer = findAncestorWith3D()) {
        render::Matrix44 between = M3::identity(), outerEye;
        if (!outer->eyeMatrix(p, outerEye))
            return false;
        // The z scale is 1 here because both sides are in twips; the outer node's eye matrix does
        // the conversion to pixels.
        M3::fromMATRIX(between, matrixIntoSurface(this), 1.0f);
        out = m_aux->cacheSurface->surface3D()->matrix;
        M3::multiply(out, out, between);
        M3::multiply(out, out, outerEye);
        return true;
    }
    const float aa = float(surfaceFactor(this));
    // The 2-D chain takes x and y to stage sub-samples; z goes along at the
    // same scale, then all three to pixels.
    render::Matrix44 chain;
    M3::fromMATRIX(chain, matrixIntoSurface(this), aa / 20.0f);
    out = m_aux->cacheSurface->surface3D()->matrix;
    M3::multiply(out, out, chain);
    // With aa = 4, a z of 400 twips became 80 in the chain and becomes 20 pixels here.
    M3::makeScale(out, 1.0f / aa, 1.0f / aa, 1.0f / aa, 0);
    const float depth = p.aaFactor != 0.0f ? p.focalLength / p.aaFactor : p.focalLength;
    // Puts the projection centre at the origin: with centerX = 275, x = 275 lands on 0. The depth
    // pushes the content away from the eye.
    M3::makeTranslation(out, -p.centerX, -p.centerY, depth, 0);
    return true;
}

SubsampleRect SObject::projectedArea(const render::Projection3D& p, int32_t aa)
{
    render::Matrix44 view;
    if (!eyeMatrix(p, view))
        return SubsampleRect::empty();
    TransformState flat;
    // The content is measured in sub-samples: with aa = 4 the scale is 0.2.
    render::MATRIX::setScaleFloat(float(aa) / 20.0f, float(aa) / 20.0f, flat.matrix);
    SubsampleRect content = SubsampleRect::empty();
    if (!contentDeviceBounds(flat, content, aa, true) || content.isEmpty())
        return SubsampleRect::empty();
    render::Matrix44 toTwips;
    // The view matrix expects twips, so the sub-sample rectangle is first scaled back, by 5 when
    // aa = 4. z keeps its scale.
    M3::makeScale(toTwips, 20.0f / float(aa), 20.0f / float(aa), 1.0f, M3::kSet);
    M3::multiply(view, toTwips, view);
    render::Projection3D projection = p;
    render::SRECT out;
    // A projected area without width or height counts as empty too.
    if (!render::ProjectedQuad::bounds(view, &projection, content.r, out, {}, nullptr, nullptr, nullptr) || out.isEmpty() || out.xmin >= out.xmax ||
        out.ymin >= out.ymax)
        return SubsampleRect::empty();
    return SubsampleRect(out);
}

void SObject::pixelToStageMatrix(render::MATRIX& out) const
{
    render::MATRIX scale;
    render::MATRIX::setScaleFloat(20.0f, 20.0f, scale);
    const DisplayList* list = getDisplayList();
    render::MATRIX stage;
    if (list)
        stage = list->stageMatrix();
    else
        render::MATRIX::setIdentity(stage, true);
    // A pixel becomes 20 twips first and then goes through the stage matrix; without a list the
    // stage step is identity.
    render::MATRIX::concat(scale, stage, out);
}

void SObject::updateSurfacePixelSize(const render::SRECT& rect)
{
    RenderSurface* surface = m_aux->cacheSurface;
    if (!surface)
        return;
    const int32_t c = surface->antialiasFactor();
    // Rounds up to whole pixels: with c = 4, 400 sub-samples give 403 / 4 = 100 and 401 give 404 /
    // 4 = 101.
    const int32_t width = (c + (rect.xmax - rect.xmin) - 1) / c;
    const int32_t height = (c + (rect.ymax - rect.ymin) - 1) / c;
    // Compares with the old size, so it has to run before setPixelSize. A node already marked as
    // changed is not marked again.
    if (!(m_flags & (kChanged | kChildChanged)) && (width != surface->pixelWidth() || height != surface->pixelHeight()))
        modify(kChanged);
    surface->setPixelSize(width, height);
}

} // namespace coreplayer
