// Bounds of subtrees in other spaces (the parent's, the stage's, pixels),
// the transform state of a node's parent chain, and the mapping of points
// between the stage and a node.

#include "player/display/list/SObject.h"

#include "base/Saturating.h"
#include "player/core/player/PlayerFacts.h"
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
render::MATRIX chainMatrix(const SObject* node, bool withStage)
{
    // Matrices multiply child first: a child scale of 2 followed by a parent shift of 100 takes x
    // = 10 to 120. The node gives matrix(), its ancestors contentMatrix().
    render::MATRIX m = node->matrix();
    if (node->isListRoot()) {
        if (withStage) {
            render::MATRIX stage = node->getDisplayList()->stageMatrix();
            render::MATRIX::concat(m, stage, m);
        }
        return m;
    }
    // A chain that runs out of parents before a list root ends here without a stage matrix, even
    // with 'withStage'.
    for (const SObject* a = node->parent(); a; a = a->parent()) {
        render::MATRIX own = a->contentMatrix();
        render::MATRIX::concat(m, own, m);
        if (a->isListRoot()) {
            if (withStage) {
                render::MATRIX stage = a->getDisplayList()->stageMatrix();
                render::MATRIX::concat(m, stage, m);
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
    // A plain pointer into the display tree, not owned. The fields are meaningful once
    // projectedChainOf has returned true.
    const SObject* projected = nullptr;
    render::MATRIX below;
    render::MATRIX stage;
};

bool projectedChainOf(const SObject* node, ProjectedChain& out)
{
    // The node itself wins over a projected ancestor, and then 'below' stays the identity.
    const SObject* q = node->is3D() ? node : node->findAncestorWith3D();
    const DisplayList* list = node->getDisplayList();
    const render::Projection3D* p = q ? q->getPerspectiveProjection() : nullptr;
    render::Matrix44 eye;
    // The order matters: q is tested before p and the list are relied on, and 'eye' is computed
    // merely to learn that the node has an eye matrix. On failure 'out' is untouched and the
    // callers take the flat chain.
    if (!q || !list || !p || !q->eyeMatrix(*p, eye))
        return false;
    out.projected = q;
    out.stage = list->stageMatrix();
    render::MATRIX::setIdentity(out.below, node->usesFloatMatrices());
    // The walk must end at q, since q is the node or was found above it. The matrix of q stays
    // out, because the projection starts on q's own plane.
    for (const SObject* a = node; a != q; a = a->parent()) {
        render::MATRIX own = a == node ? a->matrix() : a->contentMatrix();
        render::MATRIX::concat(out.below, own, out.below);
    }
    return true;
}

int32_t roundedTwips(double v) { return base::saturatingCast<int32_t>(std::nearbyint(v)); }

// The inverse of 'm' applied to 'p'; 'p' as it is when 'm' has no inverse.
render::SPOINT inverseApplied(const render::MATRIX& m, const render::SPOINT& p, bool floatForm)
{
    render::MATRIX inverse;
    if (!render::MATRIX::invert(m, inverse, floatForm))
        return p;
    render::SPOINT out;
    render::MATRIX::transformPoint(inverse, p, out);
    return out;
}

// In floats, the translation included: a MATRIX's inverse holds whole twips.
render::FloatPoint inverseAppliedF(const render::MATRIX& m, const render::FloatPoint& p)
{
    const float a = float(render::MATRIX::getA(m)), b = float(render::MATRIX::getB(m)), c = float(render::MATRIX::getC(m)), d = float(render::MATRIX::getD(m));
    const float det = a * d - b * c;
    // A singular or overflowing matrix hands the point back unchanged, as inverseApplied does.
    if (det == 0 || !std::isfinite(det))
        return p;
    // The shift is taken off before the linear part is undone, because the forward transform adds
    // it last. With a = d = 2, b = c = 0 and tx = 100, x = 101 becomes 1, then 2 * 1 / 4 = 0.5
    // twip.
    const float x = p.x - float(m.tx), y = p.y - float(m.ty);
    return render::FloatPoint {(d * x - c * y) / det, (a * y - b * x) / det};
}

// The stage matrix on a point, and its inverse, in doubles (a target point
// keeps its fraction of a sub-sample).
void toTarget(const render::MATRIX& s, const render::SPOINT& p, double out[2])
{
    // Nothing is rounded here: under a scale of 0.2, 33 twips land on 6.6 sub-samples, which a
    // whole-number point would turn into 7.
    out[0] = render::MATRIX::getA(s) * p.x + render::MATRIX::getC(s) * p.y + s.tx;
    out[1] = render::MATRIX::getB(s) * p.x + render::MATRIX::getD(s) * p.y + s.ty;
}

bool fromTarget(const render::MATRIX& s, const float target[2], render::SPOINT& out)
{
    const double a = render::MATRIX::getA(s), b = render::MATRIX::getB(s), c = render::MATRIX::getC(s), d = render::MATRIX::getD(s);
    const double det = a * d - b * c;
    // 'out' is not written when the stage matrix cannot be inverted, so the caller has to test the
    // result.
    if (det == 0)
        return false;
    const double x = target[0] - s.tx, y = target[1] - s.ty;
    // The way back from 6.6 under a scale of 0.2 is 0.2 * 6.6 / 0.04 = 33; rounding absorbs the
    // small error of the float target.
    out = {roundedTwips((d * x - c * y) / det), roundedTwips((a * y - b * x) / det)};
    return true;
}

}

TwipsRect SObject::getStageBounds(InParentSpace, BoundsMode boundsMode)
{
    render::MATRIX identity;
    // With the identity as the outer matrix, subtreeBounds still applies the node's own matrix,
    // and that puts the result in the parent's space.
    render::MATRIX::setIdentity(identity, usesFloatMatrices());
    return TwipsRect(subtreeBounds(identity, false, boundsMode));
}

SubsampleRect SObject::getStageBounds(ThroughParents, BoundsMode boundsMode, bool deviceScale)
{
    const render::MATRIX m = chainMatrix(this, true);
    // 'm' already holds the node's own matrix, so it goes in as 'given' too; as the outer matrix
    // alone it would have that matrix applied a second time.
    render::SRECT out = subtreeBounds(m, false, boundsMode, &m);
    const DisplayList* list = getDisplayList();
    if (deviceScale && list && list->contentScale() != 1.0f && !out.isEmpty()) {
        // Takes the content scale out again: at a scale of 2, sides 0 and 800 become 0 and 400. An
        // empty rectangle skips this and stays as it is.
        const double s = list->contentScale();
        out = { base::saturatingToInt32(out.xmin / s), base::saturatingToInt32(out.xmax / s), base::saturatingToInt32(out.ymin / s),
                base::saturatingToInt32(out.ymax / s) };
    }
    return SubsampleRect(out);
}

render::SRECT SObject::subtreeBounds(const render::MATRIX& matrix, bool useIdentity, BoundsMode boundsMode, const render::MATRIX* given)
{
    render::MATRIX m;
    if (given) {
        // 'given' is the complete matrix for this node and overrides both 'matrix' and
        // 'useIdentity'.
        m = *given;
    } else if (useIdentity) {
        render::MATRIX::setIdentity(m, usesFloatMatrices());
    } else {
        render::MATRIX own = m_matrix, outer = matrix;
        render::MATRIX::concat(own, outer, m);
    }
    // A surface with a projection clip stands for the whole subtree. The clip is returned as it
    // is, without going through 'm', and the children are not visited.
    if (RenderSurface* surface = m_aux->cacheSurface) {
        if (CachedSurface* cached = surface->cached()) {
            if (SubsampleRect clip = cached->projectionClip(); !clip.isEmpty())
                return clip.r;
        }
    }
    render::SRECT out;
    // Boxes are transformed straight into the target space and joined there. Joining them in the
    // node's space first would make the result too wide under a rotation.
    render::MATRIX::transformRect(m, getLocalBounds(boundsMode != kWithoutStrokes).r, out);
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        if (c->is3DRendered())
            continue;   // 3D children map through their surfaces
        // The child gets 'm' as its outer matrix and no 'given', so it adds its own matrix on top.
        render::SRECT child = c->subtreeBounds(m, false, boundsMode);
        render::SRECT::unionRect(out, out, child);
    }
    return out;
}

TransformState SObject::parentChainState(bool deviceScale) const
{
    TransformState state = TransformState::identity(usesFloatMatrices());
    // For a list root the state is the identity, without the stage matrix or the stage colour
    // transform.
    if (isListRoot())
        return state;
    // The walk starts at the parent: the node's own matrix and colour transform are left for the
    // caller to put in front, as concatenatedMatrix and pixelBounds do.
    for (const SObject* a = m_parent; a; a = a->m_parent) {
        render::MATRIX own = a->contentMatrix();
        render::MATRIX::concat(state.matrix, own, state.matrix);
        state.colorTransform = concatColorTransforms(state.colorTransform, a->m_aux->colorTransform);
        if (a->isListRoot()) {
            const DisplayList* list = a->getDisplayList();
            render::MATRIX stage = list->stageMatrix();
            render::MATRIX::concat(state.matrix, stage, state.matrix);
            state.colorTransform = concatColorTransforms(state.colorTransform, list->stageColorTransform());
            // The scale is removed after the stage matrix has been applied, and the test for a
            // positive value guards the division. The colour transform is not affected.
            if (deviceScale && list->contentScale() != 1.0f && list->contentScale() > 0) {
                render::MATRIX unscale;
                render::MATRIX::setScaleFloat(1.0f / list->contentScale(), 1.0f / list->contentScale(), unscale);
                render::MATRIX::concat(state.matrix, unscale, state.matrix);
            }
            break;
        }
    }
    return state;
}

render::SPOINT SObject::layerOffset() const
{
    render::SPOINT sum { 0, 0 };
    // Neither the node nor the list root counts. pushMaskClip uses the difference of two such
    // sums: a mask at x offset 30 and a node at 10 shift the mask's matrix by -20.
    for (const SObject* a = m_parent; a && !a->isListRoot(); a = a->m_parent) {
        RenderSurface* surface = a->m_aux->cacheSurface;
        // An ancestor with a clip depth is passed over as if it had no cached surface.
        CachedSurface* cached = surface && a->m_aux->clipDepth == 0 ? surface->cached() : nullptr;
        if (!cached || !cached->uses3D())
            continue;
        if (!cached->is3DLayer())
            break;   // a 3D-transformed ancestor
        const render::SPOINT origin = cached->layerOrigin();
        sum.x += origin.x;
        sum.y += origin.y;
    }
    return sum;
}

// Older content maps nothing for a node outside any display list; newer
// content walks its whole parent chain.
bool SObject::mapsOffList() const
{
    // Without a player there is no content version to ask, so the node is treated like newer
    // content.
    return getDisplayList() || !m_player || applicationContentVersionOf(*m_player) >= kMapsOffListFromVersion;
}

render::SRECT SObject::mapRect(const render::SRECT& rect, const SObject* from, const SObject* to)
{
    // An empty rectangle must leave here, before its corners are joined into a box.
    if (rect.isEmpty())
        return rect;
    render::SRECT out;
    // All four corners are needed: a 100 by 100 square at the origin turned by 45 degrees spans
    // about -71 to 71 in x, while its corners (0,0) and (100,100) both land on x = 0.
    for (int corner = 0; corner < 4; ++corner) {
        TwipsPoint p(render::SRECT::getPoint(rect, corner));
        // The two nodes meet in stage space. A null 'from' means the rectangle is in stage space
        // already, a null 'to' that the result stays there.
        if (from)
            p = from->localToGlobal(p);
        if (to)
            p = to->globalToLocal(p);
        render::SRECT::unionPoint(out, p.p);
    }
    return out;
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
        render::SPOINT onPlane;
        render::MATRIX::transformPoint(chain.below, local.p, onPlane);
        float target[2];
        // The projection takes pixels, so 50 twips go in as 2.5. A point that cannot be projected
        // gives (0, 0), not the input.
        if (!projectFromNode(*chain.projected, float(onPlane.x) / 20.0f, float(onPlane.y) / 20.0f, target))
            return TwipsPoint(0, 0);
        if (device)
            return TwipsPoint(roundedTwips(target[0]), roundedTwips(target[1]));
        if (!fromTarget(chain.stage, target, out.p))
            return TwipsPoint(0, 0);
        return out;
    }
    // The flat chain stops short of the stage matrix for stage points and includes it for device
    // points, so nothing has to be undone here.
    const render::MATRIX m = chainMatrix(this, device);
    render::MATRIX::transformPoint(m, local.p, out.p);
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
        render::Float4 local;
        // The call can fail, and the result is then (0, 0) as in localToGlobal.
        if (!unprojectToNode(*chain.projected, float(target[0]), float(target[1]), local))
            return TwipsPoint(0, 0);
        // The point on the plane is rounded to whole twips before the matrices below are undone;
        // globalToLocalF skips this rounding.
        out.p = {roundedTwips(double(local.x) * 20.0), roundedTwips(double(local.y) * 20.0)};
        return TwipsPoint(inverseApplied(chain.below, out.p, usesFloatMatrices()));
    }
    // The chain is inverted as one matrix. If it has no inverse, the stage point comes back
    // unchanged.
    return TwipsPoint(inverseApplied(chainMatrix(this, device), stage.p, usesFloatMatrices()));
}

render::FloatPoint SObject::globalToLocalF(const render::FloatPoint& stage, bool device) const
{
    if (!mapsOffList())
        return stage;
    ProjectedChain chain;
    if (projectedChainOf(this, chain)) {
        render::FloatPoint target = stage;
        if (!device) {
            // A copy is converted to the float form for transformPointF, so the chain keeps its
            // matrix as it was.
            render::MATRIX s = chain.stage;
            render::MATRIX::toFloat(s);
            render::MATRIX::transformPointF(s, stage, target);
        }
        render::Float4 local;
        if (!unprojectToNode(*chain.projected, target.x, target.y, local))
            return render::FloatPoint {0, 0};
        // Pixels become twips with their fraction kept, and the inverse works in floats as well.
        return inverseAppliedF(chain.below, render::FloatPoint {local.x * 20.0f, local.y * 20.0f});
    }
    return inverseAppliedF(chainMatrix(this, device), stage);
}

render::FloatPoint SObject::viewToLocalF(double viewTwipsX, double viewTwipsY) const
{
    if (const DisplayList* list = getDisplayList())
        return globalToLocalF(list->viewToStageTwips(viewTwipsX, viewTwipsY));
    // Without a list there is no view to convert from, so the view's twips are taken as stage
    // twips.
    return globalToLocalF(render::FloatPoint {float(viewTwipsX), float(viewTwipsY)});
}

render::SRECT SObject::localToGlobalRect(bool toTwips)
{
    const DisplayList* list = getDisplayList();
    const int32_t s = DisplayList::antialiasFactorOfNode(this);
    // A node without a player counts as newer content. Older content under a 3D ancestor also
    // takes the newer path, because a flat chain cannot express the projection.
    const bool older = m_player && applicationContentVersionOf(*m_player) < kStageRectsFromBoundsVersion;
    if (older && !findAncestorWith3D()) {
        // The subtree under the whole chain, the view's twips with 'toTwips'.
        render::MATRIX m = chainMatrix(this, false);
        if (toTwips && list) {
            // The stage matrix leads to sub-samples, which are then scaled to twips: with s = 4
            // the factor is 5, so 80 sub-samples become 400 twips.
            render::MATRIX device = list->stageMatrix(), toViewTwips;
            render::MATRIX::setScaleFloat(float(kTwipsPerPixel) / float(s), float(kTwipsPerPixel) / float(s), toViewTwips);
            render::MATRIX::concat(device, toViewTwips, device);
            render::MATRIX::concat(m, device, m);
        }
        return subtreeBounds(m, false, kWithStrokes, &m);
    }
    render::SRECT r = getStageBounds(ThroughParents {}, kWithStrokes, false).r;
    if (r.isEmpty() || !list)
        return r;   // without a list the stage bounds are twips already
    if (toTwips) {
        // The same factor as a whole number. The products below are formed in 64 bits, so a large
        // side is clamped instead of wrapping.
        const int32_t k = kTwipsPerPixel / s;
        return {base::saturatingCast<int32_t>(int64_t(r.xmin) * k), base::saturatingCast<int32_t>(int64_t(r.xmax) * k),
                base::saturatingCast<int32_t>(int64_t(r.ymin) * k), base::saturatingCast<int32_t>(int64_t(r.ymax) * k)};
    }
    // Whole pixels (toward zero), then back through the stage matrix.
    const render::SRECT pixels {r.xmin / s * s, r.xmax / s * s, r.ymin / s * s, r.ymax / s * s};
    // With s = 4 a side at 83 has been cut to 80 sub-samples; under a stage scale of 0.2 the
    // inverse makes that 400 twips. If the stage matrix has no inverse, the cut sub-samples are
    // returned.
    render::MATRIX inverse;
    if (!render::MATRIX::invert(list->stageMatrix(), inverse, usesFloatMatrices()))
        return pixels;
    render::SRECT out;
    render::MATRIX::transformRect(inverse, pixels, out);
    return out;
}

DoubleMatrix SObject::concatenatedMatrix() const
{
    render::MATRIX own = m_matrix;
    // Asks for the chain with the content scale removed, unlike pixelBounds and
    // concatenatedColorTransform.
    render::MATRIX global = parentChainState(true).matrix;
    render::MATRIX m;
    render::MATRIX::concat(own, global, m);
    const double f = DisplayList::antialiasFactorOfNode(this);
    // The linear part maps twips to sub-samples and is rescaled to map pixels to pixels: a stage
    // scale of 0.2 with f = 4 gives 0.2 * 5 = 1.
    const double k = kTwipsPerPixel / f;
    DoubleMatrix out;
    out.a = render::MATRIX::getA(m) * k;
    out.b = render::MATRIX::getB(m) * k;
    out.c = render::MATRIX::getC(m) * k;
    out.d = render::MATRIX::getD(m) * k;
    // Sub-samples to pixels.
    out.tx = m.tx / f;
    out.ty = m.ty / f;
    return out;
}

render::ColorTransform SObject::concatenatedColorTransform() const
{
    // The node's own colour transform comes first, then those of its parents, in the same order as
    // the matrices.
    return concatColorTransforms(m_aux->colorTransform, parentChainState(false).colorTransform);
}

PixelsRect SObject::pixelBounds()
{
    // The node's own drawing-list bounds (script drawing) join here once
    // drawing lists exist; the children's subtrees in the node's space.
    render::MATRIX identity;
    // The children are measured in this node's space; its own matrix joins further down, with the
    // parents' chain.
    render::MATRIX::setIdentity(identity, usesFloatMatrices());
    render::SRECT local;
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling) {
        render::SRECT child = c->subtreeBounds(identity, false, kWithStrokes);
        render::SRECT::unionRect(local, local, child);
    }
    // A node without content becomes a zero rectangle at its origin, so the result still tells its
    // position, with zero width and height.
    if (local.isEmpty())
        local = { 0, 0, 0, 0 };
    render::MATRIX own = m_matrix;
    render::MATRIX global = parentChainState(false).matrix;
    render::MATRIX m;
    render::MATRIX::concat(own, global, m);
    render::SRECT device;
    render::MATRIX::transformRect(m, local, device);
    const int32_t f = DisplayList::antialiasFactorOfNode(this);
    // The start is cut toward zero and the size rounded up separately: with f = 4, sides 5 and 14
    // give x0 = 1 and width (4 + 9 - 1) / 4 = 3, hence 1 to 4. A negative width swaps the ends so
    // that 'from' stays the smaller.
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
    // One step down the tree for the render walk: the state for drawing the node's content, built
    // on contentMatrix() where concatenatedMatrix uses the plain matrix.
    return parent.concatenated(node.contentMatrix(), node.aux().colorTransform);
}

} // namespace coreplayer
