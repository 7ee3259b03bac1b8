// The list's hit test: the point in view twips becomes sub-samples, the
// cached answer serves a repeated point, and a near candidate of a touch
// search may replace a large hit.

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NearHit.h"
#include "player/display/list/PointerInputGate.h"
#include "player/display/list/StageViewPort.h"
#include "player/display/list/NearHit.h"
#include "player/display/list/VersionRules.h"
#include "player/display/surface/RenderSurface.h"

namespace coreplayer {

namespace {

// The hit's area must exceed the candidate's by more than this.
constexpr double kAreaRatio = 2.0;

bool containsPoint(const render::SRECT& r, const render::SPOINT& p)
{
    return !r.isEmpty() && p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

int64_t areaOf(const render::SRECT& r)
{
    if (r.isEmpty())
        return 0;
    return (int64_t(r.xmax) - r.xmin) * (int64_t(r.ymax) - r.ymin);
}

// 'below' lies under 'above' in drawing order: at their nearest common
// ancestor, the branch of 'below' comes first in the child list.
bool drawnBelow(const SObject* below, const SObject* above)
{
    for (const SObject* b = below; b; b = b->parent()) {
        for (const SObject* a = above; a; a = a->parent()) {
            if (a->parent() != b->parent() || !a->parent())
                continue;
            if (a == b)
                return false;
            for (const SObject* c = a->parent()->firstChild(); c; c = c->nextSibling()) {
                if (c == b)
                    return true;
                if (c == a)
                    return false;
            }
            return false;
        }
    }
    return false;
}

// A list without a view, or with one that never withholds, is not asked.
bool pointerInputWithheld(const StageViewPort* view)
{
    const auto* gate = dynamic_cast<const PointerInputGate*>(view);
    return gate && gate->isPointerInputWithheld();
}

} // namespace

render::SPOINT DisplayList::toSubsamples(const render::SPOINT& viewTwips) const
{
    const int64_t aa = antialiasFactor();
    auto scale = [aa](int32_t v) {
        const int64_t s = int64_t(v) * aa;
        // Floor division, so that negative points stay below the surface.
        return int32_t(s >= 0 ? s / kTwipsPerPixel : -((-s + kTwipsPerPixel - 1) / kTwipsPerPixel));
    };
    return { scale(viewTwips.x), scale(viewTwips.y) };
}

render::FloatPoint DisplayList::viewToStageTwips(double viewTwipsX, double viewTwipsY) const
{
    const render::MATRIX& m = m_stageMatrix;
    const double a = render::MATRIX::getA(m), b = render::MATRIX::getB(m);
    const double c = render::MATRIX::getC(m), d = render::MATRIX::getD(m);
    const double determinant = a * d - b * c;
    if (determinant == 0)
        return { float(viewTwipsX), float(viewTwipsY) };
    const double perTwip = double(antialiasFactor()) / kTwipsPerPixel;
    const double px = viewTwipsX * perTwip - m.tx, py = viewTwipsY * perTwip - m.ty;
    return { float((d * px - c * py) / determinant), float((a * py - b * px) / determinant) };
}

bool DisplayList::keepsHitOverCandidate(SObject* hit, SObject* candidate, int32_t bestDistance) const
{
    const render::SRECT r = hit->getStageBounds(SObject::InParentSpace(), SObject::kWithStrokes).r;
    const render::SRECT c = candidate->getStageBounds(SObject::InParentSpace(), SObject::kWithStrokes).r;
    if (r.isEmpty() || c.isEmpty() || c.xmin < r.xmin || c.xmax > r.xmax || c.ymin < r.ymin || c.ymax > r.ymax)
        return true;
    if (m_player && versions::hitTestsFollowDrawingOrder(contentVersionOf(*m_player))) {
        if (candidate->isDescendantOf(hit) || drawnBelow(candidate, hit))
            return true;
    }
    // 64-bit products: the areas of large or far-off nodes do not wrap. A
    // candidate without area never replaces the hit.
    const int64_t candidateArea = areaOf(c);
    if (candidateArea <= 0 || double(areaOf(r)) / double(candidateArea) <= kAreaRatio)
        return true;
    return bestDistance >= kNearKeepDistance;
}

SObject* DisplayList::hitTest(const render::SPOINT& viewTwips)
{
    if (!m_roots.root || pointerInputWithheld(m_view))
        return nullptr;
    const render::SPOINT point = toSubsamples(viewTwips);
    if (!containsPoint(m_surface->bounds(), point))
        return nullptr;
    if (m_hitTestValid && m_hitTestPoint.x == point.x && m_hitTestPoint.y == point.y)
        return m_roots.hitTestResult;
    m_roots.hitTestResult = nullptr;
    m_hitTestPoint = point;
    m_hitTestValid = !m_needsFullUpdate;

    NearHitRecord record(point, antialiasFactor(), m_surface->bounds());
    SObject* hit = nullptr;
    m_roots.root->hitTestTree(hit, rootState(), point, &record, false);
    SObject* answer = hit;
    if (!hit)
        answer = record.candidate;
    else if (record.candidate && !keepsHitOverCandidate(hit, record.candidate, record.best))
        answer = record.candidate;
    storeHitTestResult(answer);
    return answer;
}

SObject* DisplayList::hitTestShapesAt(const render::SPOINT& viewTwips)
{
    if (!m_roots.root)
        return nullptr;
    const render::SPOINT point = toSubsamples(viewTwips);
    if (!containsPoint(m_surface->bounds(), point))
        return nullptr;
    SObject* hit = nullptr;
    m_roots.root->hitTestShapes(hit, rootState(), point, nullptr, false, false, nullptr);
    return hit;
}

void DisplayList::storeHitTestResult(SObject* node)
{
    m_roots.hitTestResult = node;
}

} // namespace coreplayer
