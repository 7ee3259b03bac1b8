// Bounds of subtrees in other spaces (the parent's, the stage's, pixels),
// the transform state of a node's parent chain, and the mapping of points
// between the stage and a node.

#include "player/display/node/SObject.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/render/TransformState.h"
#include "player/display/surface/CachedSurface.h"
#include "player/display/surface/RenderSurface.h"

namespace coreplayer {

namespace {

// The node's matrix and those of its ancestors up to its list's root (its
// matrix included), child first; 'withStage' adds the stage matrix there.
MATRIX chainMatrix(const SObject* node, bool withStage)
{
    // The loop starts at the parent, so a node that is itself the list root is handled first. A
    // chain that ends without a root gets no stage matrix, even with 'withStage'.
    MATRIX m = node->matrix();
    if (node->isListRoot()) {
        if (withStage) {
            MATRIX stage = node->getDisplayList()->stageMatrix();
            MATRIX::concat(m, stage, m);
        }
        return m;
    }
    for (const SObject* a = node->parent(); a; a = a->parent()) {
        MATRIX own = a->matrix();
        MATRIX::concat(m, own, m);
        if (a->isListRoot()) {
            if (withStage) {
                MATRIX stage = a->getDisplayList()->stageMatrix();
                MATRIX::concat(m, stage, m);
            }
            break;
        }
    }
    return m;
}

}

TwipsRect SObject::getStageBounds(InParentSpace, int boundsMode)
{
    MATRIX identity;
    MATRIX::setIdentity(identity, usesFloatMatrices());
    return TwipsRect(subtreeBounds(identity, false, boundsMode));
}

SubsampleRect SObject::getStageBounds(ThroughParents, int boundsMode, bool deviceScale)
{
    // The chain already holds the node's own matrix, so it goes in as 'given'; as a plain outer
    // matrix it would have the own matrix applied twice.
    const MATRIX m = chainMatrix(this, true);
    SRECT out = subtreeBounds(m, false, boundsMode, &m);
    const DisplayList* list = getDisplayList();
    // Empty bounds stay undivided. The casts drop the fraction toward zero: at scale 2, an xmin of
    // -5 becomes -2 and an xmax of 101 becomes 50.
    if (deviceScale && list && list->contentScale() != 1.0f && !out.isEmpty()) {
        const double s = list->contentScale();
        out = { int32_t(out.xmin / s), int32_t(out.xmax / s), int32_t(out.ymin / s), int32_t(out.ymax / s) };
    }
    return SubsampleRect(out);
}

// Unites the node's local bounds with its children's, by recursion. 'given' wins over
// 'useIdentity'; with neither, the node's own matrix is followed by 'matrix', which is how each
// child adds its own to m.
SRECT SObject::subtreeBounds(const MATRIX& matrix, bool useIdentity, int boundsMode, const MATRIX* given)
{
    MATRIX m;
    if (given) {
        m = *given;
    } else if (useIdentity) {
        MATRIX::setIdentity(m, usesFloatMatrices());
    } else {
        MATRIX own = m_matrix, outer = matrix;
        MATRIX::concat(own, outer, m);
    }
    // A non-empty projection clip answers for the whole subtree: it is returned as stored, without
    // m and without visiting the children.
    if (RenderSurface* surface = m_aux->cacheSurface) {
        if (CachedSurface* cached = surface->cached()) {
            if (SubsampleRect clip = cached->projectionClip(); !clip.isEmpty())
                return clip.r;
        }
    }
    SRECT out;
    MATRIX::transformRect(m, getLocalBounds(boundsMode != kWithoutStrokes).r, out);
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        if (c->is3DRendered())
            continue;   // 3D children map through their surfaces
        SRECT child = c->subtreeBounds(m, false, boundsMode);
        SRECT::unionRect(out, out, child);
    }
    return out;
}

// Gathers matrix and colour from the parent up to the list root, then the stage's, leaving out the
// node's own. A list root gets plain identity, without the stage's part.
TransformState SObject::parentChainState(bool deviceScale) const
{
    TransformState state = TransformState::identity(usesFloatMatrices());
    if (isListRoot())
        return state;
    for (const SObject* a = m_parent; a; a = a->m_parent) {
        MATRIX own = a->m_matrix;
        MATRIX::concat(state.matrix, own, state.matrix);
        state.colorTransform = concatColorTransforms(state.colorTransform, a->m_aux->colorTransform);
        if (a->isListRoot()) {
            const DisplayList* list = a->getDisplayList();
            MATRIX stage = list->stageMatrix();
            MATRIX::concat(state.matrix, stage, state.matrix);
            state.colorTransform = concatColorTransforms(state.colorTransform, list->stageColorTransform());
            // Comes after the stage matrix so that the translation is scaled too: content scale 2
            // multiplies the state by 0.5.
            if (deviceScale && list->contentScale() != 1.0f && list->contentScale() > 0) {
                MATRIX unscale;
                MATRIX::setScaleFloat(1.0f / list->contentScale(), 1.0f / list->contentScale(), unscale);
                MATRIX::concat(state.matrix, unscale, state.matrix);
            }
            break;
        }
    }
    return state;
}

// Sums the origins of 3D layers below the list root: layers at (10, 5) and (3, 4) give (13, 9).
// Ancestors with a clip depth, or without a surface that uses 3D, are passed over.
SPOINT SObject::layerOffset() const
{
    SPOINT sum { 0, 0 };
    for (const SObject* a = m_parent; a && !a->isListRoot(); a = a->m_parent) {
        RenderSurface* surface = a->m_aux->cacheSurface;
        CachedSurface* cached = surface && a->m_aux->clipDepth == 0 ? surface->cached() : nullptr;
        if (!cached || !cached->uses3D())
            continue;
        if (!cached->is3DLayer())
            break;   // a 3D-transformed ancestor
        const SPOINT origin = cached->layerOrigin();
        sum.x += origin.x;
        sum.y += origin.y;
    }
    return sum;
}

TwipsPoint SObject::localToGlobal(const TwipsPoint& local) const
{
    const MATRIX m = chainMatrix(this, false);
    TwipsPoint out;
    MATRIX::transformPoint(m, local.p, out.p);
    return out;
}

TwipsPoint SObject::globalToLocal(const TwipsPoint& stage) const
{
    MATRIX inverse;
    // A matrix without an inverse, such as one with zero scale, gives (0, 0), which a caller
    // cannot tell from a real result.
    if (!MATRIX::invert(chainMatrix(this, false), inverse, usesFloatMatrices()))
        return TwipsPoint(0, 0);
    TwipsPoint out;
    MATRIX::transformPoint(inverse, stage.p, out.p);
    return out;
}

DoubleMatrix SObject::concatenatedMatrix() const
{
    MATRIX own = m_matrix;
    MATRIX global = parentChainState(true).matrix;
    MATRIX m;
    MATRIX::concat(own, global, m);
    const double f = DisplayList::antialiasFactorOfNode(this);
    // The matrix takes twips to sub-samples, and k makes that pixels to pixels: with 20 twips per
    // pixel and a factor of 4, k is 5 and an entry of 0.2 becomes 1.
    const double k = kTwipsPerPixel / f;
    DoubleMatrix out;
    out.a = MATRIX::getA(m) * k;
    out.b = MATRIX::getB(m) * k;
    out.c = MATRIX::getC(m) * k;
    out.d = MATRIX::getD(m) * k;
    // Sub-samples to pixels.
    out.tx = m.tx / f;
    out.ty = m.ty / f;
    return out;
}

ColorTransform SObject::concatenatedColorTransform() const
{
    return concatColorTransforms(m_aux->colorTransform, parentChainState(false).colorTransform);
}

PixelsRect SObject::pixelBounds()
{
    // The node's own drawing-list bounds (script drawing) join here once
    // drawing lists exist; the children's subtrees in the node's space.
    MATRIX identity;
    MATRIX::setIdentity(identity, usesFloatMatrices());
    SRECT local;
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        SRECT child = c->subtreeBounds(identity, false, kWithStrokes);
        SRECT::unionRect(local, local, child);
    }
    // With nothing to measure, a zero rectangle is mapped, so the result has no size but still
    // lies at the node's position.
    if (local.isEmpty())
        local = { 0, 0, 0, 0 };
    MATRIX own = m_matrix;
    MATRIX global = parentChainState(false).matrix;
    MATRIX m;
    MATRIX::concat(own, global, m);
    SRECT device;
    MATRIX::transformRect(m, local, device);
    const int32_t f = DisplayList::antialiasFactorOfNode(this);
    auto side = [f](int32_t min, int32_t max, int32_t& from, int32_t& to) {
        const int32_t x0 = min / f;
        // Rounds the span up to whole pixels: with f 4, min 5 and max 14, x0 is 1 and width is (4
        // + 9 - 1) / 4 = 3, giving 1 to 4. A negative width swaps the ends to keep them in order.
        const int32_t width = (f + max - min - 1) / f;
        from = width < 0 ? x0 + width : x0;
        to = width < 0 ? x0 : x0 + width;
    };
    PixelsRect out;
    side(device.xmin, device.xmax, out.r.xmin, out.r.xmax);
    side(device.ymin, device.ymax, out.r.ymin, out.r.ymax);
    return out;
}

} // namespace coreplayer
