// The interactive search below a node, the shape search of a subtree, the
// own-shape test, the mask test and the button tests. Points are device
// sub-samples; every state maps a node's twips to them.

#include "player/core/player/CorePlayer.h"
#include "player/display/character/ButtonRecords.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NearHit.h"
#include "player/display/list/NodeProjection.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/renderpass/NodeDrawer.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/timeline/NodeTimeline.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/projection3d/Projection3D.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

namespace {

bool inside(const render::SRECT& r, const render::SPOINT& p)
{
    return !r.isEmpty() && p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

// Stands in for the painter when a hit test draws: edges only, nothing taken.
class HitTestRaster final : public RenderRaster {
public:
    explicit HitTestRaster(int32_t antialias) : m_antialias(antialias) { }
    int32_t antialias() const override { return m_antialias; }
    bool intersectsDirtyRects(const SubsampleRect&) const override { return true; }
    bool addShape(render::REdge*, render::RColor*, uintptr_t, const BlendStack*) override { return false; }
    void addClipEdges(render::REdge*) override { }
    void nextLayer(const BlendStack&) override { }
    bool drawsThroughDisplay() const override { return false; }
    void paint() override { }

private:
    int32_t m_antialias;
};

// The node's edges for hit testing; none without a drawer. The node is
// flagged so that the next draw for the screen builds them again.
NodeShape hitEdges(SObject* node, const TransformState& state)
{
    CorePlayer* player = node->player();
    NodeDrawer* drawer = player ? player->displayTree().drawer : nullptr;
    if (!drawer)
        return NodeShape();
    HitTestRaster raster(DisplayList::antialiasFactorOfNode(node));
    NodeShape shape = drawer->draw(node, state, raster, true);
    node->setFlags(SObject::kHitEdgesOnly);
    return shape;
}

// The nearest edge end point with a non-zero distance.
void offerEdgeEnds(const render::REdge* edges, NearPointProbe& probe)
{
    for (const render::REdge* e = edges; e; e = e->next) {
        for (const render::SPOINT& p : { e->anchor1, e->anchor2 }) {
            if (p.x != probe.point.x || p.y != probe.point.y)
                probe.offer(p);
        }
    }
}

// The winding of the point against the node's filled edges (fill on the
// first side, none on the second).
void addWinding(const render::REdge* edges, const render::SPOINT& point, int32_t& winding)
{
    for (const render::REdge* e = edges; e; e = e->next) {
        if (!(e->top() <= point.y && point.y < e->bottom()) || !e->color1 || e->color2)
            continue;
        if (render::QuadCurve::crossings(e->curve(), point) & 1)
            winding += e->direction;
    }
}

// Raises the player's render depth for a walk that starts at depth 0.
class WalkDepth {
public:
    explicit WalkDepth(CorePlayer* player) : m_player(player && player->renderDepth() == 0 ? player : nullptr)
    {
        if (m_player)
            m_player->adjustRenderDepth(0);
    }
    ~WalkDepth()
    {
        if (m_player)
            m_player->adjustRenderDepth(1);
    }
    WalkDepth(const WalkDepth&) = delete;
    WalkDepth& operator=(const WalkDepth&) = delete;

private:
    CorePlayer* m_player;
};

// The first sibling after the range a clip layer masks.
SObject* afterMaskedRange(SObject* clipLayer)
{
    const int32_t clipDepth = clipLayer->aux().clipDepth;
    SObject* c = clipLayer->nextSibling();
    while (c && c->depth() <= clipDepth)
        c = c->nextSibling();
    return c;
}

// The state of a node drawn away from its place in the walk (a hit area, a
// mask): from the root of its list down to its parent.
TransformState chainState(const SObject* node) { return node->parentChainState(false); }

// Below a node drawn projected the walk runs in the node's hit space: its
// twips at the target's sub-samples, the point taken back onto its plane
// (from the hit space of a projected node it lies in, through the target).
// False when the point misses the node; a node that cannot be projected
// keeps the flat state.
bool enterProjectedSpace(const SObject& node, TransformState& state, render::SPOINT& point)
{
    if (!node.is3D())
        return true;
    const render::Projection3D* p = node.getPerspectiveProjection();
    render::Matrix44 eye;
    if (!p || !node.eyeMatrix(*p, eye))
        return true;
    const int32_t aa = DisplayList::antialiasFactorOfNode(&node);
    render::SPOINT target = point;
    if (const SObject* outer = node.findAncestorWith3D()) {
        float t[2];
        if (!projectFromNode(*outer, float(point.x) / float(aa), float(point.y) / float(aa), t) ||
            !(std::fabs(t[0]) < 1e9f && std::fabs(t[1]) < 1e9f))
            return false;
        target = {int32_t(std::nearbyint(t[0])), int32_t(std::nearbyint(t[1]))};
    }
    return projectedHitPoint(node, *node.aux().cacheSurface->surface3D(), aa, state.matrix, point, target);
}

// The node's state under 'parent' and the point in its space for a hit
// test; false when the point misses its projected plane or its scroll
// window. Below a projected node no near point is recorded ('record' null).
bool enterHitSpace(const SObject& node, const TransformState& parent, const render::SPOINT& devicePoint, TransformState& state,
                   render::SPOINT& point, NearHitRecord*& record)
{
    state = concatenated(parent, node);
    point = devicePoint;
    if (!enterProjectedSpace(node, state, point) || !node.scrollWindowContains(state.matrix, point))
        return false;
    if (node.is3D())
        record = nullptr;
    return true;
}

} // namespace

bool SObject::parentIsButton() const
{
    if (!m_parent)
        return false;
    if (m_parent->m_characterType == kCharButton)
        return true;
    NodeScriptHooks* hooks = scriptHooks();
    return hooks && hooks->isSimpleButton(m_parent);
}

bool SObject::hasButtonModeAncestor() const
{
    NodeScriptHooks* hooks = scriptHooks();
    if (!hooks)
        return false;
    for (const SObject* a = m_parent; a && !a->isListRoot(); a = a->m_parent) {
        if (a->m_flags & kClipLayer)
            return false;
        if (hooks->isButtonModeSprite(a))
            return true;
    }
    return false;
}

// Invisible nodes and nodes whose mask is 3D are skipped; a masked node is
// hit only inside its mask.
bool SObject::passesMaskTest(const render::SPOINT& point) const
{
    SObject* partner = m_aux->maskPartner;
    if (partner && partner->is3D())
        return false;
    if (!partner || (m_flags & kIsMask))
        return true;
    if (is3DRendered())
        partner->freeCacheTree(false);
    return partner->hitTestMask(chainState(partner), point, 1, nullptr) != nullptr;
}

bool SObject::fillContains(const TransformState& state, const render::SPOINT& point)
{
    int32_t winding = 0;
    addWinding(hitEdges(this, state).edges, point, winding);
    for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
        c->hitTestMask(state, point, 1, &winding);
    return winding != 0;
}

SObject* SObject::hitTestMask(const TransformState& parent, const render::SPOINT& point, int mode, int32_t* winding)
{
    const TransformState state = concatenated(parent, *this);
    if (winding) {
        addWinding(hitEdges(this, state).edges, point, *winding);
        for (SObject* c = m_firstChild; c; c = c->m_nextSibling)
            c->hitTestMask(state, point, 1, winding);
        return nullptr;
    }
    const bool old = !m_timeline || versions::masksHitByShape(movieVersion());
    const bool in = old ? hitTestShape(state, point, nullptr, false) : fillContains(state, point);
    if (mode == 1)
        return in ? this : nullptr;
    return in ? m_nextSibling : afterMaskedRange(this);
}

bool SObject::hitTestShape(const TransformState& state, const render::SPOINT& point, NearPointProbe* probe, bool asButton)
{
    if (asButton)
        return actsAsButton() && fillContains(state, point);
    if (kinds::isLaidOutText(m_characterType)) {
        render::MATRIX inverse;
        if (!render::MATRIX::invert(state.matrix, inverse, usesFloatMatrices()))
            return false;
        render::SPOINT local;
        render::MATRIX::transformPoint(inverse, point, local);
        return inside(getLocalBounds(false).r, local);
    }
    const render::SRECT bounds = getBounds(state.matrix);
    if (bounds.isEmpty())
        return false;
    bool hit = false;
    if (inside(bounds, point)) {
        NodeShape shape = hitEdges(this, state);
        hit = render::RasterContext::hitTestEdges(shape.edges, shape.colors, point);
        if (probe)
            offerEdgeEnds(shape.edges, *probe);
    } else if (!probe) {
        return false;
    }
    if (probe && !hit) {
        // Within the radius of a small shape: its edges may still be near.
        const int32_t growX = std::max(0, probe->radius - (bounds.xmax - bounds.xmin) / 2);
        const int32_t growY = std::max(0, probe->radius - (bounds.ymax - bounds.ymin) / 2);
        if (point.x >= bounds.xmin - growX && point.x <= bounds.xmax + growX && point.y >= bounds.ymin - growY &&
            point.y <= bounds.ymax + growY)
            offerEdgeEnds(hitEdges(this, state).edges, *probe);
    }
    return hit;
}

void SObject::hitTestShapes(SObject*& hit, const TransformState& parent, const render::SPOINT& devicePoint, NearHitRecord* record,
                            bool includeInvisible, bool asButton, std::vector<SObject*>* results)
{
    if (!(m_flags & kVisible) && !includeInvisible)
        return;
    TransformState state;
    render::SPOINT point;
    if (!passesMaskTest(devicePoint) || !enterHitSpace(*this, parent, devicePoint, state, point, record))
        return;
    std::optional<NearPointProbe> probe;
    if (record)
        probe.emplace(record->probe());
    if (hitTestShape(state, point, probe ? &*probe : nullptr, asButton)) {
        hit = this;
        if (results)
            results->push_back(this);
    }
    if (record && probe->found())
        record->offer(*probe, this);
    // Pass 1: children outside clip layers, and those a clip layer lets through.
    for (SObject* c = m_firstChild; c;) {
        if (c->m_aux->clipDepth) {
            SObject* next = c->hitTestMask(state, point, 0, nullptr);
            c = next;
            continue;
        }
        c->hitTestShapes(hit, state, point, record, includeInvisible, asButton, results);
        c = c->m_nextSibling;
    }
    // Pass 2: clip layers that act as buttons.
    for (SObject* c = m_firstChild; c;) {
        if (!c->m_aux->clipDepth) {
            c = c->m_nextSibling;
            continue;
        }
        c->hitTestShapes(hit, state, point, record, includeInvisible, true, results);
        c = afterMaskedRange(c);
    }
}

void SObject::hitTestChildren(SObject*& hit, const TransformState& state, const render::SPOINT& point, NearHitRecord* record)
{
    for (SObject* c = m_firstChild; c;) {
        if (c->m_aux->clipDepth) {
            c = c->hitTestMask(state, point, 0, nullptr);
            continue;
        }
        c->hitTestTree(hit, state, point, record, false);
        c = c->m_nextSibling;
    }
    for (SObject* c = m_firstChild; c;) {
        if (!c->m_aux->clipDepth) {
            c = c->m_nextSibling;
            continue;
        }
        c->hitTestTree(hit, state, point, record, true);
        c = afterMaskedRange(c);
    }
}

// A subtree search of a container on a copy of the record, merged back.
bool SObject::hitTestSubtreeAsUnit(SObject* subtree, const TransformState& state, const render::SPOINT& point,
                                   NearHitRecord* record, bool includeInvisible)
{
    SObject* found = nullptr;
    if (!record) {
        subtree->hitTestShapes(found, state, point, nullptr, includeInvisible, false, nullptr);
        return found != nullptr;
    }
    NearHitRecord copy = record->freshCopy();
    subtree->hitTestShapes(found, state, point, &copy, includeInvisible, false, nullptr);
    const bool moved = copy.nearestNode != nullptr;
    record->merge(copy, this);
    if (moved && record->nearestNode == this && !record->candidate)
        record->candidate = this;
    return found != nullptr;
}

void SObject::hitTestTree(SObject*& hit, const TransformState& parent, const render::SPOINT& devicePoint, NearHitRecord* record,
                          bool asButton)
{
    WalkDepth depth(m_player);
    if (!(m_flags & kVisible))
        return;
    // A mask takes the pointer only where it acts as a button.
    if (m_flags & kIsMask)
        asButton = true;
    TransformState state;
    render::SPOINT point;
    if (!passesMaskTest(devicePoint) || !enterHitSpace(*this, parent, devicePoint, state, point, record))
        return;
    NodeScriptHooks* hooks = scriptHooks();
    const bool hasPeer = hooks && hooks->scriptObject(this);
    const bool tv3 = isTv3();
    auto childrenAllowed = [&](const SObject* node) { return !hooks || !node || hooks->mouseChildren(node); };
    const SObject* listRoot = nullptr;
    for (const SObject* a = this; a; a = a->m_parent)
        listRoot = a;
    const bool parentsAllow = childrenAllowed(m_parent) && childrenAllowed(listRoot);

    if (asButton) {
        // Under a mask or clip layer only parts that act as buttons count.
        if (hitTestShape(state, point, nullptr, true))
            hit = this;
        return;
    }

    if (!hasPeer && !tv3) {
        // A movie clip that acts as a button is one unit with its subtree.
        if (actsAsButton()) {
            if (hitTestSubtreeAsUnit(this, parent, devicePoint, record, false))
                hit = this;
            return;
        }
    } else if ((kinds::isSprite(m_characterType) && (m_timeline || hasPeer)) || (m_characterType == kCharTextLine && hasPeer)) {
        // A Sprite that script code made has a peer and no timeline. A text
        // line is a container that takes the pointer over its own box too.
        if (!parentsAllow || parentIsButton())
            return;
        SObject* childHit = nullptr;
        std::optional<NearHitRecord> local;
        if (record)
            local.emplace(record->freshCopy());
        if (hooks && hooks->mouseChildren(this))
            hitTestChildren(childHit, state, point, local ? &*local : nullptr);
        if (childHit) {
            hit = childHit;
            if (record)
                *record = *local;
            return;
        }
        if (record)
            record->merge(*local, this);
        if ((hasPeer && !hooks->mouseEnabled(this)) || m_characterType == kCharScriptSprite)
            return;
        SObject* area = hooks ? hooks->hitAreaNode(this) : nullptr;
        const bool found = area ? hitTestSubtreeAsUnit(area, chainState(area), devicePoint, record, true)
                                : hitTestSubtreeAsUnit(this, parent, devicePoint, record, false);
        if (found)
            hit = this;
        return;
    }

    if (m_characterType == kCharButton) {
        if (hitTestButton(state, point, record, hasPeer && tv3))
            hit = this;
        return;
    }
    hitTestChildren(hit, state, point, record);
}

bool SObject::hitTestButton(const TransformState& state, const render::SPOINT& point, NearHitRecord* record, bool simpleButton)
{
    NodeScriptHooks* hooks = scriptHooks();
    if (simpleButton) {
        const SObject* listRoot = nullptr;
        for (const SObject* a = this; a; a = a->m_parent)
            listRoot = a;
        if (!hooks->mouseEnabled(this) || !hooks->mouseChildren(m_parent) || !hooks->mouseChildren(listRoot))
            return false;
        SObject* states[4] = {};
        hooks->buttonStateNodes(this, states);
        SObject* hitState = states[3];
        if (!hitState)
            return false;
        hitState->freeCacheTree(false);
        hitState->modify(kChanged);
        return hitTestSubtreeAsUnit(hitState, state, point, record, true);
    }
    if (!m_character || !m_character->data || !m_character->owner)
        return false;
    CorePlayer* player = m_player;
    ButtonRecordReader reader(*m_character, movieVersion(), player ? player->displayTree().skipFilterList : nullptr);
    ButtonRecord r;
    while (reader.next(r) == ButtonRecordReader::Result::Record) {
        if (!(r.flags & ButtonRecord::kHitTest))
            continue;
        SCharacter* c = m_character->owner->findCharacter(r.id);
        if (!c)
            continue;
        SObject* temporary = SObject::create(m_gc, player);
        temporary->setCharacter(c, false);
        temporary->setDepth(r.relativeDepth + m_depth);
        temporary->matrix() = r.matrix;
        const TransformState inner = concatenated(state, *temporary);
        std::optional<NearPointProbe> probe;
        if (record)
            probe.emplace(record->probe());
        const bool hit = temporary->hitTestShape(inner, point, probe ? &*probe : nullptr, false);
        if (record && probe->found())
            record->offer(*probe, this);
        temporary->release();
        if (hit)
            return true;
    }
    return false;
}

} // namespace coreplayer
