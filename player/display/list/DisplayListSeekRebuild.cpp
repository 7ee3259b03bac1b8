// The backwards-seek rebuild: a clip's children are replayed into an empty
// list, then the old children are reconciled with the new ones so that what
// stays placed keeps its node (and with it its timeline and script object).

#include "player/display/list/DisplayList.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/surface/RenderSurface.h"

#include <algorithm>
#include <iterator>

namespace coreplayer {

namespace {

bool samePlacement(const SObject* s, const SObject* n)
{
    return s->character() == n->character() && s->aux().ratio == n->aux().ratio
        && (s->flags() & SObject::kPlacementInternal) == (n->flags() & SObject::kPlacementInternal) && s->aux().clipDepth == n->aux().clipDepth;
}

// Kinds whose old node survives a changed transform.
bool keepsChangedKind(const SObject* s)
{
    const int32_t type = s->characterType();
    if (!versions::rebuildKeepsAllClipKinds(s->movieVersion()))
        return kinds::isSprite(type);
    return kinds::keptBySeekRebuild(type);
}

// Takes S's transform from N when it changed and script has not moved S.
void updateFrom(SObject* s, SObject* n, bool changed, bool visibilityChange)
{
    if (!changed || (s->flags() & SObject::kScriptMoved))
        return;
    s->modify(SObject::kChanged);
    if (visibilityChange) {
        if (n->flags() & SObject::kVisible)
            s->setFlags(SObject::kVisible);
        else
            s->clearFlags(SObject::kVisible);
    }
    s->matrix() = n->matrix();
    s->setColorTransform(n->aux().colorTransform);
    s->recomputeScaleAndRotation();
}

// Both nodes get an own cached surface when either has one; S takes N's options.
void copyCacheOptions(CorePlayer* player, SObject* s, SObject* n)
{
    RenderSurface* ns = n->aux().cacheSurface;
    RenderSurface* ss = s->aux().cacheSurface;
    if (!ns && !ss)
        return;
    for (SObject* node : { s, n }) {
        if (!node->aux().cacheSurface) {
            auto* made = new RenderSurface(node->getDisplayList(), player);
            node->setCacheSurface(made);
            made->release();
        }
    }
    ns = n->aux().cacheSurface;
    ss = s->aux().cacheSurface;
    if (ss->options() != ns->options() || ss->opaqueColour() != ns->opaqueColour() || ss->cacheAsBitmap() != ns->cacheAsBitmap()) {
        ss->setOptions(ns->options());
        ss->setOpaqueColour(ns->opaqueColour());
        ss->setCacheAsBitmap(ns->cacheAsBitmap());
        ss->setRepaint(true);
    }
}

}

bool DisplayList::sameTransform(const render::MATRIX& m1, const render::MATRIX& m2, const render::ColorTransform& c1, const render::ColorTransform& c2)
{
    bool sameMatrix;
    if (m1.type == m2.type && m1.isFloat()) {
        sameMatrix = m1.fl.a == m2.fl.a && m1.fl.b == m2.fl.b && m1.fl.c == m2.fl.c && m1.fl.d == m2.fl.d;
    } else if (m1.type == m2.type) {
        sameMatrix = m1.fx.a == m2.fx.a && m1.fx.b == m2.fx.b && m1.fx.c == m2.fx.c && m1.fx.d == m2.fx.d;
    } else {
        render::MATRIX f1 = m1, f2 = m2;
        render::MATRIX::toFloat(f1);
        render::MATRIX::toFloat(f2);
        sameMatrix = f1.fl.a == f2.fl.a && f1.fl.b == f2.fl.b && f1.fl.c == f2.fl.c && f1.fl.d == f2.fl.d;
    }
    sameMatrix = sameMatrix && m1.tx == m2.tx && m1.ty == m2.ty;
    return sameMatrix && c1.kind == c2.kind && std::equal(std::begin(c1.words), std::end(c1.words), std::begin(c2.words));
}

uint32_t DisplayList::rebuildDepth(int slot) const
{
    const auto& stack = m_roots.rebuildStack[slot];
    return stack ? stack->length() : 0;
}

SObject* DisplayList::rebuildTop(int slot) const { return rebuildDepth(slot) ? m_roots.rebuildStack[slot]->last() : nullptr; }

void DisplayList::beginSeekRebuild(SObject* node, int slot)
{
    if (!m_roots.rebuildStack[slot])
        return;
    m_roots.rebuildStack[slot]->add(node);
    // Each entry keeps its own old chain, so a nested rebuild leaves the
    // outer one's chain in place.
    m_roots.rebuildChains[slot]->add(node ? node->takeChildren() : nullptr);
    if (node)
        m_rebindText[slot] = false;
}

void DisplayList::endSeekRebuild(int slot)
{
    if (!rebuildDepth(slot))
        return;
    SObject* node = m_roots.rebuildStack[slot]->last();
    // The chain head lives on this frame (scanned by the collector) while
    // the old children are reconciled.
    SObject* chain = m_roots.rebuildChains[slot]->removeLast();
    if (!node) {
        m_roots.rebuildStack[slot]->removeLast();
        return;
    }
    CorePlayer* player = node->player();
    const bool outerRebuild = m_rebuildInProgress;
    m_rebuildInProgress = true;
    const NodeLink oldChain = NodeLink::rooted(&chain);
    // 'settled' is the last node of the new list that has been dealt with;
    // the cursor stands after it.
    SObject* settled = nullptr;
    auto cursor = [&] { return settled ? NodeLink::nextOf(settled) : NodeLink::firstChildOf(node); };
    auto takeOld = [&](SObject* s) {
        chain = s->nextSibling();
        s->setNextSibling(nullptr);
    };
    auto insertAtCursor = [&](SObject* s) {
        const NodeLink at = cursor();
        s->setNextSibling(at.get());
        at.set(s);
        s->setParent(node);
        s->clearFlags(SObject::kDetached);
        settled = s;
    };
    // Removes the old node at the chain head; one that stays (waiting for
    // its unload, or already unloading) ends up in the new list.
    auto removeOld = [&](SObject* s) {
        removeNode(player, oldChain, this);
        if (chain == s) {
            takeOld(s);
            insertAtCursor(s);
        } else if (cursor().get() == s) {
            settled = s;
        }
    };
    while (SObject* s = chain) {
        SObject* n = cursor().get();
        // Script-placed old nodes move over as they are.
        if (s->depth() == SObject::kScriptDepth && n) {
            takeOld(s);
            insertAtCursor(s);
            continue;
        }
        // An old node with no new one at its depth: a timeline one goes, others move over.
        if (!n || s->depth() < n->depth()) {
            if (SObject::isTimelineDepth(s->depth())) {
                removeOld(s);
            } else {
                takeOld(s);
                insertAtCursor(s);
            }
            continue;
        }
        // A new node with no old one at its depth is constructed.
        if (s->depth() > n->depth()) {
            constructClip(player, n);
            settled = n;
            continue;
        }
        // Both at one depth: the old node stays when the placement matches (updated from the new one).
        bool keep = false;
        bool changed = false;
        bool visibilityChange = false;
        const bool bothSprites = kinds::isSprite(s->characterType()) && kinds::isSprite(n->characterType()) && s->aux().ratio == n->aux().ratio
            && (s->flags() & SObject::kPlacementInternal) == (n->flags() & SObject::kPlacementInternal);
        if (samePlacement(s, n) || bothSprites) {
            if ((n->flags() & SObject::kPlacementVisibility) && ((n->flags() ^ s->flags()) & SObject::kVisible))
                changed = visibilityChange = true;
            else
                changed = !sameTransform(s->matrix(), n->matrix(), s->aux().colorTransform, n->aux().colorTransform);
            keep = !(changed && samePlacement(s, n) && !keepsChangedKind(s));
        }
        if (keep) {
            updateFrom(s, n, changed, visibilityChange);
            if (m_roots.focusButton.trackedNode() == n)
                m_roots.focusButton.track(s);
            else if (m_roots.pointerButton.trackedNode() == n)
                m_roots.pointerButton.track(s);
            // The blend and cache options follow, unless some versions spare a script-moved node.
            if (!((s->flags() & SObject::kScriptMoved) && versions::rebuildSparesScriptMoved(s->movieVersion()))) {
                if (s->aux().blendMode != n->aux().blendMode) {
                    s->setBlendMode(n->aux().blendMode);
                    s->modify(SObject::kChanged);
                }
                copyCacheOptions(player, s, n);
            }
            {
                DisplayTreeState* tree = player ? &displayTreeOf(*player) : nullptr;
                const bool suppressed = tree && tree->suppressUnload;
                if (tree)
                    tree->suppressUnload = true;
                removeNode(player, cursor(), this);
                if (tree)
                    tree->suppressUnload = suppressed;
            }
            takeOld(s);
            insertAtCursor(s);
            continue;
        }
        // Else the new node replaces the old.
        constructClip(player, n);
        settled = n;
        removeOld(s);
    }
    // The new children after the cursor stand for new placements.
    for (SObject* n = cursor().get(); n; n = n->nextSibling())
        constructClip(player, n);
    // An edit text placed inside this rebuild marked the slot
    // (rebindTextInsideRebuilds); its field binds its variable when the
    // field is made (FieldRegistry::fillInitialText), so the mark is only
    // cleared here.
    m_rebindText[slot] = false;
    m_roots.rebuildStack[slot]->removeLast();
    m_rebuildInProgress = outerRebuild;
}

} // namespace coreplayer
