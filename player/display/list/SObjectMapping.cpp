// Bounds of subtrees in other spaces (the parent's, the stage's, pixels),
// the transform state of a node's parent chain, and the mapping of points
// between the stage and a node.

#include "player/display/list/SObject.h"

#include "base/Saturating.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NodeProjection.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/CachedSurface.h"
#include "player/display/surface/RenderSurface.h"
#include "render/raster/projection3d/Projection3D.h"

#include <cmath>

namespace coreplayer {

namespace {

// The node's matrix and those of its ancestors up to its list's root (its
// matrix included), child first; 'withStage' adds the stage matrix there.
MATRIX chainMatrix(const SObject* node, bool withStage)
{
    MATRIX m = node->matrix();
    if (node->isListRoot()) {
        if (withStage) {
            MATRIX stage = node->getDisplayList()->stageMatrix();
            MATRIX::concat(m, stage, m);
        }
        return m;
    }
    for (const SObject* a = node->parent(); a; a = a->parent()) {
        MATRIX own = a->contentMatrix();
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

// The nearest projected node on the way up from 'node' (itself first), the
// 2-D matrices below it (the node's own first) and the stage matrix of its
// list; false when there is none.
struct ProjectedChain {
    const SObject* projected = nullptr;
    MATRIX below;
    MATRIX stage;
};

bool projectedChainOf(const SObject* node, ProjectedChain& out)
{
    const SObject* q = node->is3D() ? node : node->findAncestorWith3D();
    const DisplayList* list = node->getDisplayList();
    const Projection3D* p = q ? q->getPerspectiveProjection() : nullptr;
    Matrix44 eye;
    if (!q || !list || !p || !q->eyeMatrix(*p, eye))
        return false;
    out.projected = q;
    out.stage = list->stageMatrix();
    MATRIX::setIdentity(out.below, node->usesFloatMatrices());
    for (const SObject* a = node; a != q; a = a->parent()) {
        MATRIX own = a == node ? a->matrix() : a->contentMatrix();
        MATRIX::concat(out.below, own, out.below);
    }
    return true;
}

int32_t roundedTwips(double v) { return base::saturatingCast<int32_t>(std::nearbyint(v)); }

// The inverse of 'm' applied to 'p'; 'p' as it is when 'm' has no inverse.
SPOINT inverseApplied(const MATRIX& m, const SPOINT& p, bool floatForm)
{
    MATRIX inverse;
    if (!MATRIX::invert(m, inverse, floatForm))
        return p;
    SPOINT out;
    MATRIX::transformPoint(inverse, p, out);
    return out;
}

// In floats, the translation included: a MATRIX's inverse holds whole twips.
FloatPoint inverseAppliedF(const MATRIX& m, const FloatPoint& p)
{
    const float a = float(MATRIX::getA(m)), b = float(MATRIX::getB(m)), c = float(MATRIX::getC(m)), d = float(MATRIX::getD(m));
    const float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return p;
    const float x = p.x - float(m.tx), y = p.y - float(m.ty);
    return FloatPoint {(d * x - c * y) / det, (a * y - b * x) / det};
}

// The stage matrix on a point, and its inverse, in doubles (a target point
// keeps its fraction of a sub-sample).
void toTarget(const MATRIX& s, const SPOINT& p, double out[2])
{
    out[0] = MATRIX::getA(s) * p.x + MATRIX::getC(s) * p.y + s.tx;
    out[1] = MATRIX::getB(s) * p.x + MATRIX::getD(s) * p.y + s.ty;
}

bool fromTarget(const MATRIX& s, const float target[2], SPOINT& out)
{
    const double a = MATRIX::getA(s), b = MATRIX::getB(s), c = MATRIX::getC(s), d = MATRIX::getD(s);
    const double det = a * d - b * c;
    if (det == 0)
        return false;
    const double x = target[0] - s.tx, y = target[1] - s.ty;
    out = {roundedTwips((d * x - c * y) / det), roundedTwips((a * y - b * x) / det)};
    return true;
}

}

TwipsRect SObject::getStageBounds(InParentSpace, BoundsMode boundsMode)
{
    MATRIX identity;
    MATRIX::setIdentity(identity, usesFloatMatrices());
    return TwipsRect(subtreeBounds(identity, false, boundsMode));
}

SubsampleRect SObject::getStageBounds(ThroughParents, BoundsMode boundsMode, bool deviceScale)
{
    const MATRIX m = chainMatrix(this, true);
    SRECT out = subtreeBounds(m, false, boundsMode, &m);
    const DisplayList* list = getDisplayList();
    if (deviceScale && list && list->contentScale() != 1.0f && !out.isEmpty()) {
        const double s = list->contentScale();
        out = { base::saturatingToInt32(out.xmin / s), base::saturatingToInt32(out.xmax / s), base::saturatingToInt32(out.ymin / s),
                base::saturatingToInt32(out.ymax / s) };
    }
    return SubsampleRect(out);
}

SRECT SObject::subtreeBounds(const MATRIX& matrix, bool useIdentity, BoundsMode boundsMode, const MATRIX* given)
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

TransformState SObject::parentChainState(bool deviceScale) const
{
    TransformState state = TransformState::identity(usesFloatMatrices());
    if (isListRoot())
        return state;
    for (const SObject* a = m_parent; a; a = a->m_parent) {
        MATRIX own = a->contentMatrix();
        MATRIX::concat(state.matrix, own, state.matrix);
        state.colorTransform = concatColorTransforms(state.colorTransform, a->m_aux->colorTransform);
        if (a->isListRoot()) {
            const DisplayList* list = a->getDisplayList();
            MATRIX stage = list->stageMatrix();
            MATRIX::concat(state.matrix, stage, state.matrix);
            state.colorTransform = concatColorTransforms(state.colorTransform, list->stageColorTransform());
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

// Older content maps nothing for a node outside any display list; newer
// content walks its whole parent chain.
bool SObject::mapsOffList() const
{
    return getDisplayList() || !m_player || m_player->applicationContentVersion() >= kMapsOffListFromVersion;
}

TwipsPoint SObject::localToGlobal(const TwipsPoint& local, bool device) const
{
    if (!mapsOffList())
        return local;
    TwipsPoint out;
    ProjectedChain chain;
    if (projectedChainOf(this, chain)) {
        // Onto the projected node's plane, through its projection to the
        // target, back through the stage matrix unless device points are asked.
        SPOINT onPlane;
        MATRIX::transformPoint(chain.below, local.p, onPlane);
        float target[2];
        if (!projectFromNode(*chain.projected, float(onPlane.x) / 20.0f, float(onPlane.y) / 20.0f, target))
            return TwipsPoint(0, 0);
        if (device)
            return TwipsPoint(roundedTwips(target[0]), roundedTwips(target[1]));
        if (!fromTarget(chain.stage, target, out.p))
            return TwipsPoint(0, 0);
        return out;
    }
    const MATRIX m = chainMatrix(this, device);
    MATRIX::transformPoint(m, local.p, out.p);
    return out;
}

TwipsPoint SObject::globalToLocal(const TwipsPoint& stage, bool device) const
{
    if (!mapsOffList())
        return stage;
    TwipsPoint out = stage;
    ProjectedChain chain;
    if (projectedChainOf(this, chain)) {
        // To the target (through the stage matrix unless the point is a
        // device point already), back onto the projected node's plane, then
        // down the 2-D matrices below it.
        double target[2] = {double(stage.p.x), double(stage.p.y)};
        if (!device)
            toTarget(chain.stage, stage.p, target);
        Float4 local;
        if (!unprojectToNode(*chain.projected, float(target[0]), float(target[1]), local))
            return TwipsPoint(0, 0);
        out.p = {roundedTwips(double(local.x) * 20.0), roundedTwips(double(local.y) * 20.0)};
        return TwipsPoint(inverseApplied(chain.below, out.p, usesFloatMatrices()));
    }
    return TwipsPoint(inverseApplied(chainMatrix(this, device), stage.p, usesFloatMatrices()));
}

FloatPoint SObject::globalToLocalF(const FloatPoint& stage, bool device) const
{
    if (!mapsOffList())
        return stage;
    ProjectedChain chain;
    if (projectedChainOf(this, chain)) {
        FloatPoint target = stage;
        if (!device) {
            MATRIX s = chain.stage;
            MATRIX::toFloat(s);
            MATRIX::transformPointF(s, stage, target);
        }
        Float4 local;
        if (!unprojectToNode(*chain.projected, target.x, target.y, local))
            return FloatPoint {0, 0};
        return inverseAppliedF(chain.below, FloatPoint {local.x * 20.0f, local.y * 20.0f});
    }
    return inverseAppliedF(chainMatrix(this, device), stage);
}

SRECT SObject::localToGlobalRect(bool toTwips)
{
    const DisplayList* list = getDisplayList();
    const int32_t s = DisplayList::antialiasFactorOfNode(this);
    const bool older = m_player && m_player->applicationContentVersion() < kStageRectsFromBoundsVersion;
    if (older && !findAncestorWith3D()) {
        // The subtree under the whole chain, the view's twips with 'toTwips'.
        MATRIX m = chainMatrix(this, false);
        if (toTwips && list) {
            MATRIX device = list->stageMatrix(), toViewTwips;
            MATRIX::setScaleFloat(float(kTwipsPerPixel) / float(s), float(kTwipsPerPixel) / float(s), toViewTwips);
            MATRIX::concat(device, toViewTwips, device);
            MATRIX::concat(m, device, m);
        }
        return subtreeBounds(m, false, kWithStrokes, &m);
    }
    SRECT r = getStageBounds(ThroughParents {}, kWithStrokes, false).r;
    if (r.isEmpty() || !list)
        return r;   // without a list the stage bounds are twips already
    if (toTwips) {
        const int32_t k = kTwipsPerPixel / s;
        return {base::saturatingCast<int32_t>(int64_t(r.xmin) * k), base::saturatingCast<int32_t>(int64_t(r.xmax) * k),
                base::saturatingCast<int32_t>(int64_t(r.ymin) * k), base::saturatingCast<int32_t>(int64_t(r.ymax) * k)};
    }
    // Whole pixels (toward zero), then back through the stage matrix.
    const SRECT pixels {r.xmin / s * s, r.xmax / s * s, r.ymin / s * s, r.ymax / s * s};
    MATRIX inverse;
    if (!MATRIX::invert(list->stageMatrix(), inverse, usesFloatMatrices()))
        return pixels;
    SRECT out;
    MATRIX::transformRect(inverse, pixels, out);
    return out;
}

DoubleMatrix SObject::concatenatedMatrix() const
{
    MATRIX own = m_matrix;
    MATRIX global = parentChainState(true).matrix;
    MATRIX m;
    MATRIX::concat(own, global, m);
    const double f = DisplayList::antialiasFactorOfNode(this);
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
        const int32_t width = (f + max - min - 1) / f;
        from = width < 0 ? x0 + width : x0;
        to = width < 0 ? x0 : x0 + width;
    };
    PixelsRect out;
    side(device.xmin, device.xmax, out.r.xmin, out.r.xmax);
    side(device.ymin, device.ymax, out.r.ymin, out.r.ymax);
    return out;
}

TransformState concatenated(const TransformState& parent, const SObject& node)
{
    return parent.concatenated(node.contentMatrix(), node.aux().colorTransform);
}

} // namespace coreplayer
