// Placing and modifying nodes from placement records, clip construction,
// and the children of a button in each of its states.

#include "player/display/list/DisplayList.h"

#include "base/vmpi/VMPILog.h"

#include "player/core/player/FrameSession.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/ButtonRecords.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/hooks/TreeWatch.h"
#include "player/display/list/KindPlacement.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/SObject.h"
#include "player/display/list/SpriteNesting.h"
#include "player/display/list/VersionRules.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/loading/parser/StreamParser.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

namespace coreplayer {

namespace {

// The kinds whose definitions place children of their own.
bool placesChildren(int32_t type) { return kinds::isSprite(type) || type == kCharButton; }

// Why a sprite or button may not be placed under 'parent': it would sit
// inside itself (placing itself, directly or through others: two sprites,
// a button's state and a sprite), or nest deeper than the limit; null
// when it may. A clip script attaches, creates or duplicates is no
// definition's frame and cannot recur, so it may show the character of a
// clip above it (a clip made inside a made clip shares its empty
// character, and so does its duplicate); the depth bound holds for it too.
const char* nestingRefusal(const SObject* parent, const PlaceRecord& record)
{
    const SCharacter* character = record.character;
    if (!placesChildren(character->kind))
        return nullptr;
    const bool placedByScript = record.attachedByScript || (record.internal & PlaceRecord::kMarkNode);
    int32_t depth = 0;
    for (const SObject* p = parent; p; p = p->parent()) {
        if (p->character() == character && !placedByScript)
            return character->kind == kCharButton ? "a button placed inside itself" : "a sprite placed inside itself";
        if (p->character() && placesChildren(p->character()->kind) && ++depth >= DisplayList::kMaxSpriteNesting)
            return "sprites nested too deep";
    }
    return nullptr;
}

int32_t contentVersionOf(const CorePlayer* player) { return player ? contentVersionOf(*player) : 0; }

bool aborted(const CorePlayer* player) { return player && isContentAborted(*player); }

// The node's own cached surface, made when missing.
RenderSurface* ownSurface(CorePlayer* player, SObject* node)
{
    if (RenderSurface* own = node->aux().cacheSurface)
        return own;
    auto* made = new RenderSurface(node->getDisplayList(), player);
    node->setCacheSurface(made);
    made->release();
    return made;
}

// The cache, opaque-background and filter steps shared by placement and
// modification; 'filtersReplace' says whether filters replace the option word.
void applyCacheOptions(CorePlayer* player, SObject* node, const PlaceRecord& record, bool filtersReplace, bool modifying)
{
    DisplayTreeState* tree = player ? &displayTreeOf(*player) : nullptr;
    auto surface = [&] {
        if (tree)
            tree->hasCachedSurfaceContent = true;
        return ownSurface(player, node);
    };
    if (record.has(PlaceRecord::kHasCacheAsBitmap))
        surface()->setCacheAsBitmap(record.cacheAsBitmap);
    if (record.has(PlaceRecord::kHasOpaqueBackground) && versions::appliesOpaqueBackground(contentVersionOf(player))) {
        RenderSurface* own = surface();
        const uint32_t options = own->options();
        own->setOptions(record.hasOpaqueBackgroundColour ? options | RenderSurface::kOpaqueBackgroundOption
                                                         : options & ~RenderSurface::kOpaqueBackgroundOption);
        own->setOpaqueColour(record.opaqueBackground | 0xff000000u);
    }
    // A modification without a list only empties the list of a surface that exists.
    if (record.has(PlaceRecord::kHasFilters) && (record.hasFilterList || (modifying && node->aux().cacheSurface))) {
        RenderSurface* own = surface();
        own->setOptions(filtersReplace ? RenderSurface::kFiltersOption : own->options() | RenderSurface::kFiltersOption);
        own->setOptionsChanged(true);
        if (record.filters)
            own->filters().assign(*record.filters);
        else
            own->filters().clear();
        own->setRepaint(true);
    }
}

void applyVisibility(CorePlayer* player, SObject* node, const PlaceRecord& record)
{
    if (!record.has(PlaceRecord::kHasVisible) || !versions::placementAppliesVisibility(contentVersionOf(player)))
        return;
    if (record.visible)
        node->setFlags(SObject::kVisible);
    else
        node->clearFlags(SObject::kVisible);
    node->modify(SObject::kChanged);
    node->setFlags(SObject::kPlacementVisibility);
}

// The node's own timeline from the player's factory, linked to the node.
NodeTimeline* makeOwnTimeline(CorePlayer* player, SObject* node, NodeTimelineFactory::Role role, const PlaceRecord& record)
{
    NodeTimelineFactory* factory = player ? displayTreeOf(*player).timelineFactory : nullptr;
    NodeTimeline* timeline = factory ? factory->createTimeline(role, node, record) : nullptr;
    if (!timeline)
        return nullptr;
    node->setTimeline(timeline, true);
    timeline->setDisplayNode(node);
    timeline->setDepth(record.depth);
    timeline->attachDisplayList(node->getDisplayList());
    return timeline;
}

bool insideRebuild(const SObject* node) { return node->seekRebuildParent() != nullptr; }

// Sets up a placed sprite (or movie) timeline; false when its first seek
// destroyed it.
bool startClip(CorePlayer* player, SObject* node, NodeTimeline* timeline, const PlaceRecord& record)
{
    if (record.clipActions) {
        timeline->setClipActions(record.clipActions);
        if (versions::copiesPendingVariables(node->movieVersion()))
            timeline->copyPendingVariables();
    }
    if (!insideRebuild(node))
        DisplayList::constructClip(player, node);
    bool alive = true;
    if (!(timeline->stateFlags() & NodeTimeline::kConstructed)) {
        node->recomputeScaleAndRotation();
        alive = timeline->seekFrame(0) != NodeTimeline::kSeekDestroyed;
    }
    if (alive)
        timeline->clearStateFlags(NodeTimeline::kConstructed);
    return alive;
}

std::string generatedName(CorePlayer* player)
{
    const int32_t n = player ? ++displayTreeOf(*player).instanceCounter : 0;
    return "instance" + std::to_string(n);
}

}

// ---- Placement ----

bool timelineMayPlace(CorePlayer* player, const SObject* parent, const PlaceRecord& record)
{
    const char* refusal = record.character ? nestingRefusal(parent, record) : nullptr;
    if (!refusal)
        return true;
    const std::string what = "depth " + std::to_string(record.depth) + ", " + refusal;
    const std::string line = "Placement refused at " + what + ".\n";
    VMPI_debugLog(line.c_str());
    if (player)
        noteContentCut(*player, ContentCut::Nesting, what);
    return false;
}

SObject* DisplayList::placeObject(CorePlayer* player, SObject* parent, const PlaceRecord& record)
{
    KKgc::GC* gc = player && gcOf(*player) ? gcOf(*player) : parent ? parent->collector() : nullptr;
    if (!gc)
        return nullptr;
    // The link at the depth; an unsorted list or a taken depth some versions refuse places nothing.
    std::optional<NodeLink> link;
    if (parent) {
        if (player && displayTreeOf(*player).excludedTimeline && parent->timeline() == displayTreeOf(*player).excludedTimeline)
            return nullptr;
        link = NodeLink::firstChildOf(parent);
        const SObject* previous = nullptr;
        for (SObject* c = link->get(); c; c = link->get()) {
            if (previous && c->depth() > 0 && c->depth() < previous->depth())
                return nullptr;
            if (c->depth() >= record.depth) {
                if (c->depth() == record.depth && versions::refusesTakenDepth(characterMovieVersion(c)))
                    return nullptr;
                break;
            }
            previous = c;
            link = NodeLink::nextOf(c);
        }
    }
    // No character aborts the content.
    SCharacter* character = record.character;
    if (!character) {
        if (player)
            abortContent(*player);
        return nullptr;
    }
    // The node takes the place of the one there, which follows it.
    SObject* node = SObject::create(gc, player);
    if (parent) {
        node->setNextSibling(link->get());
        link->set(node);
        node->setParent(parent);
        parent->invalidateChildArray();
        node->setSurface(parent->is3DRendered() ? parent->aux().cacheSurface : parent->surface());
    }
    // The node's flags, character and placement fields.
    const int32_t type = character->kind;
    uint32_t flags = (record.internal & PlaceRecord::kMarkNode) ? uint32_t(SObject::kPlacementInternal) : 0u;
    if (record.scriptPlaced)
        flags |= SObject::kScriptMoved;
    if (record.clipLayer)
        flags |= SObject::kClipLayer;
    flags |= SObject::kVisible;
    if (type == kCharScriptSprite)
        flags |= SObject::kScriptSprite;
    node->setFlags(flags);
    node->setCharacter(character, (character->flags & SCharacter::kFlagRuntime) != 0);
    node->drawnBounds = SubsampleRect::empty();
    node->matrix() = record.matrix;
    node->setDepth(record.depth);
    node->setRatio(record.ratio);
    if (record.metadata)
        node->setPlaceMetadata(record.metadata);
    if (record.scriptObject) {
        if (NodeScriptHooks* hooks = node->scriptHooks())
            hooks->bindScriptObject(node, record.scriptObject);
    }
    node->xScale = node->yScale = 100.0;
    // A movie-defined scaling grid applies without script.
    if (character->scale9Record)
        node->setScale9Grid(character->readScale9Grid());
    node->setBlendMode(record.blendMode);
    applyCacheOptions(player, node, record, versions::placedFiltersReplaceOptions(contentVersionOf(player)), false);
    applyVisibility(player, node, record);
    node->setColorTransform(record.colorTransform);
    // The timeline first: the name rules read the movie's version.
    node->setScriptThread(parent ? parent->timeline() : nullptr);
    // Script code made its object: script-3 content even without a timeline.
    if (record.scriptObject)
        node->setFlags(SObject::kTv3Movie);
    // Unnamed buttons, sprites and script-VM nodes get "instanceN".
    if (!record.name) {
        const bool tv3Movie = character->owner && character->owner->isTv3Content();
        const bool named = type == kCharButton || kinds::isSprite(type)
            || (kinds::isTextField(type) && versions::constructsClips(characterMovieVersion(node))) || tv3Movie;
        if (named) {
            node->setName(generatedName(player));
            node->setFlags(SObject::kGeneratedName);
        }
    } else {
        node->setName(*record.name);
    }
    node->setClipDepth(record.has(PlaceRecord::kHasClipDepth) ? record.clipDepth : 0);
    node->invalidateChildArray();
    node->clearFlags(SObject::kChildListChanged);
    node->modify(SObject::kChanged);
    // What each kind of node needs: a timeline, its construction, a button state.
    const NodeKindEntry& kind = nodeKinds().of(type);
    SObject* placed = kind.placed ? kind.placed(player, node, record) : node;
    if (placed && player && !placed->isTv3()) {
        if (TreeWatch* watch = displayTreeOf(*player).treeWatch)
            watch->nodePlaced(*placed);
    }
    return placed;
}

// ---- What each kind needs once placed ----

namespace {

using Role = NodeTimelineFactory::Role;

SObject* placedDrawn(CorePlayer* player, SObject* node, const PlaceRecord&)
{
    if (node->isTv3())
        DisplayList::constructClip(player, node);
    return node;
}

SObject* placedButton(CorePlayer* player, SObject* node, const PlaceRecord& record)
{
    int32_t state = 1;
    if (DisplayList* list = node->getDisplayList()) {
        for (ButtonTrackingRecord* tracking : { &list->focusButton(), &list->pointerButton() }) {
            if (tracking->identifies(node)) {
                tracking->track(node);
                state = tracking->state;
                break;
            }
        }
    }
    if (!node->isTv3()) {
        DisplayList::setButtonState(player, node, state, false);
        if (aborted(player))
            return nullptr;
    }
    if (versions::constructsClips(characterMovieVersion(node)) && makeOwnTimeline(player, node, Role::Button, record)
        && !insideRebuild(node) && !record.scriptObject)
        DisplayList::constructClip(player, node);
    return node;
}

SObject* placedSprite(CorePlayer* player, SObject* node, const PlaceRecord& record)
{
    const bool movie = node->characterType() == kCharScriptSprite;
    const Role role = movie ? Role::Movie : record.attachedByScript ? Role::AttachedSprite : Role::Sprite;
    if (NodeTimeline* timeline = makeOwnTimeline(player, node, role, record)) {
        if (record.scriptObject) {
            // Its object exists (script code made it): nothing to
            // construct; the timeline shows its first frame at once.
            node->recomputeScaleAndRotation();
            timeline->setStateFlags(NodeTimeline::kConstructed);
            if (timeline->seekFrame(0) == NodeTimeline::kSeekDestroyed)
                return nullptr;
        } else if (!startClip(player, node, timeline, record) && movie) {
            return nullptr;
        }
    }
    return node;
}

SObject* placedVideo(CorePlayer* player, SObject* node, const PlaceRecord& record)
{
    node->setVideoFrame(0xffff);
    placeWithOwnTimeline(player, node, Role::Video, record);
    return node;
}

} // namespace

int32_t characterMovieVersion(const SObject* node)
{
    if (const SCharacter* c = node->character(); c && c->owner)
        return c->owner->movieVersion();
    return node->movieVersion();
}

bool placeWithOwnTimeline(CorePlayer* player, SObject* node, NodeTimelineFactory::Role role, const PlaceRecord& record)
{
    if (!makeOwnTimeline(player, node, role, record))
        return false;
    if (!insideRebuild(node))
        DisplayList::constructClip(player, node);
    return true;
}

void rebindTextInsideRebuilds(SObject* node)
{
    DisplayList* list = node->getDisplayList();
    if (!list)
        return;
    for (int slot = 0; slot < DisplayList::kRebuildSlots; ++slot) {
        SObject* rebuilt = list->rebuildDepth(slot) ? list->rebuildTop(slot) : nullptr;
        if (rebuilt && node->isDescendantOf(rebuilt))
            list->setRebindText(slot);
    }
}

void installNodePlacements(NodeKindRegistry& kinds)
{
    for (int32_t drawn : { kCharShape, kCharStaticText, kCharMorphShape, kCharBitmapNode })
        kinds.installOrStop(drawn, { .placed = placedDrawn });
    kinds.installOrStop(kCharButton, { .placed = placedButton });
    for (int32_t sprite : { kCharSprite, kCharScriptSprite })
        kinds.installOrStop(sprite, { .placed = placedSprite });
    kinds.installOrStop(kCharVideo, { .placed = placedVideo });
}

// ---- Modification ----

namespace {

bool sameMatrix(const render::MATRIX& a, const render::MATRIX& b)
{
    return a.type == b.type && (a.isFloat() ? render::MATRIX::equalsFloat(a, b, 0) : render::MATRIX::equalsFixed(a, b, 0));
}

// Whether 'record' changes what 'node' draws: a timeline that holds a
// placement still sends the same matrix, colour transform and ratio on
// each frame, and repainting the node for them would change no pixel.
// What is not compared here (a 3D node's matrix, filters, caching,
// visibility, blend modes) counts as a change.
bool changesNode(SObject& node, const PlaceRecord& record)
{
    constexpr uint16_t kCompared = PlaceRecord::kMove | PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix | PlaceRecord::kHasColorTransform
        | PlaceRecord::kHasRatio | PlaceRecord::kHasName | PlaceRecord::kHasClipDepth;
    if ((record.flags & ~kCompared) != 0)
        return true;
    if (record.has(PlaceRecord::kHasCharacter) && record.character && record.character != node.character())
        return true;
    if (record.has(PlaceRecord::kHasMatrix) && (node.is3D() || !sameMatrix(node.matrix(), record.matrix)))
        return true;
    if (record.has(PlaceRecord::kHasColorTransform)) {
        const render::ColorTransform& now = node.aux().colorTransform;
        if (now.kind != record.colorTransform.kind
            || !std::equal(std::begin(now.words), std::end(now.words), std::begin(record.colorTransform.words)))
            return true;
    }
    return record.has(PlaceRecord::kHasRatio) && node.aux().ratio != record.ratio;
}

} // namespace

SObject* DisplayList::modifyObject(CorePlayer* player, SObject* parent, const PlaceRecord& record)
{
    SObject* node = parent->firstChild();
    while (node && node->depth() < record.depth)
        node = node->nextSibling();
    if (!node || node->depth() != record.depth || (node->flags() & SObject::kScriptMoved))
        return nullptr;
    if (changesNode(*node, record))
        node->modify(SObject::kChanged);
    if (record.has(PlaceRecord::kHasCharacter) && record.character) {
        const int32_t now = node->characterType(), next = record.character->kind;
        if (now == next || (!kinds::keepsItsKindOnReplace(now) && !kinds::keepsItsKindOnReplace(next)))
            node->setCharacter(record.character, (record.character->flags & SCharacter::kFlagRuntime) != 0);
    }
    if (record.has(PlaceRecord::kHasMatrix)) {
        if (node->is3D()) {
            // A node drawn in 3D keeps its 2-D matrix at the identity: the
            // placed matrix becomes its 3D transform, z scale 1.
            Surface3D& transform = *node->aux().cacheSurface->surface3D();
            render::Matrix3DMath::fromMATRIX(transform.matrix, record.matrix, 1.0f);
            transform.matrixValid = false;
            transform.invalidateComponents();
            node->aux().cacheSurface->setCacheDirty(true);
        } else {
            node->matrix() = record.matrix;
            node->recomputeScaleAndRotation();
        }
    }
    if (record.has(PlaceRecord::kHasColorTransform))
        node->setColorTransform(record.colorTransform);
    if (record.has(PlaceRecord::kHasRatio))
        node->setRatio(record.ratio);
    if (record.has(PlaceRecord::kHasBlendMode))
        node->setBlendMode(record.blendMode);
    applyCacheOptions(player, node, record, versions::modifiedFiltersReplaceOptions(contentVersionOf(player)), true);
    applyVisibility(player, node, record);
    return node;
}

// ---- Construction ----

void DisplayList::constructClip(CorePlayer* player, SObject* node)
{
    NodeScriptHooks* hooks = node->scriptHooks();
    DisplayTreeState* tree = player ? &displayTreeOf(*player) : nullptr;
    // A child of a script object under construction waits in the construction queue.
    if (node->isTv3()) {
        SObject* parent = node->parent();
        if (parent && hooks && hooks->scriptObject(parent) && hooks->underConstruction(parent)) {
            hooks->queueForConstruction(node);
            node->setFlags(SObject::kKeepAlive);
            return;
        }
    }
    // Construct once: buttons, text fields, videos (and load-time placements) at once, sprites from the init queue.
    NodeTimeline* timeline = node->timeline();
    if ((node->isTv3() || versions::constructsClips(node->movieVersion())) && timeline
        && !(timeline->stateFlags() & NodeTimeline::kConstructed)) {
        timeline->setStateFlags(NodeTimeline::kConstructed);
        const int32_t type = node->characterType();
        const bool atOnce = kinds::constructsWhenPlaced(type)
            || ((node->flags() & SObject::kPlacementInternal) && tree && tree->loadTimeConstruction);
        if (atOnce) {
            if (kinds::isSprite(type)) {
                node->recomputeScaleAndRotation();
                timeline->seekFrame(0);
                if (versions::marksConstructedAtPlacement(node->movieVersion()))
                    timeline->setStateFlags(NodeTimeline::kConstructed);
                else
                    timeline->frameConstructed();
            }
            node->setFlags(SObject::kBusy);
            if (tree && tree->constructing) {
                if (hooks)
                    hooks->constructScriptObject(node);
                node->clearFlags(SObject::kBusy);
            } else {
                std::vector<SObject*> marked;
                for (SObject* a = node->parent(); a; a = a->parent()) {
                    if (!(a->flags() & SObject::kBusy)) {
                        a->setFlags(SObject::kBusy);
                        marked.push_back(a);
                    }
                }
                if (tree)
                    tree->constructing = true;
                if (hooks)
                    hooks->constructScriptObject(node);
                for (SObject* a : marked)
                    a->clearFlags(SObject::kBusy);
                node->clearFlags(SObject::kBusy);
                if (tree)
                    tree->constructing = false;
            }
        } else if (kinds::isSprite(type)) {
            // A clip inside a tree script code made off every list shows its
            // first frame at once, so its children are there when its object
            // names them; its construction still waits in the queue.
            if (!node->getDisplayList()) {
                node->recomputeScaleAndRotation();
                timeline->seekFrame(0);
            }
            if (TimelineRegistry* registry = node->timelineRegistry())
                registry->queues[TimelineRegistry::kInitQueue].queueAction(
                    nullptr, 0, timeline, ActionEntry::kPlainActions, nullptr, nullptr, ActionEntry::kNoLimit, 0);
        }
    }
    // A clip placed during a rebuild constructs its children too.
    if (insideRebuild(node)) {
        for (SObject* c = node->firstChild(); c; c = c->nextSibling())
            constructClip(player, c);
    }
}

// ---- Button states ----

namespace {

// The record bit shown in a button state.
uint8_t shownBit(int32_t state)
{
    switch (state) {
    case 0:
        return 0;
    case 1:
        return 0x1;
    case 3:
        return 0x4;
    default:
        return 0x2;
    }
}


}

int32_t DisplayList::setButtonState(CorePlayer* player, SObject* button, int32_t state, bool force)
{
    if (button->characterType() != kCharButton)
        return 0;
    const int32_t old = button->buttonState();
    if (state == old && !force)
        return 0;
    if (button->isTv3()) {
        // Script-VM buttons show their state through the script object.
        if (NodeScriptHooks* hooks = button->scriptHooks())
            hooks->showButtonState(button, state);
    } else {
        // Legacy buttons: remove the children the old state showed, then place those the new one shows.
        SCharacter* definition = button->character();
        const int32_t version = characterMovieVersion(button);
        const uint8_t before = shownBit(old), after = shownBit(state);
        auto skip = player ? displayTreeOf(*player).skipFilterList : nullptr;
        for (int pass = 1; pass <= 2 && !aborted(player); ++pass) {
            ButtonRecordReader reader(*definition, version, skip);
            ButtonRecord r;
            ButtonRecordReader::Result result;
            while ((result = reader.next(r)) == ButtonRecordReader::Result::Record) {
                const int32_t depth = button->depth() + r.relativeDepth;
                if (pass == 1) {
                    if ((r.flags & before) && !(r.flags & after))
                        removeObject(player, button, depth);
                    continue;
                }
                if ((r.flags & before) || !(r.flags & after))
                    continue;
                SCharacter* shown = definition->owner ? definition->owner->findCharacter(r.id) : nullptr;
                if (!shown || shown == definition)
                    continue;
                PlaceRecord record;
                record.flags = PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix | PlaceRecord::kHasColorTransform;
                record.depth = depth;
                record.matrix = r.matrix;
                record.colorTransform = r.colorTransform;
                record.blendMode = r.blendMode;
                record.character = shown;
                // The state's records are the movie's placements, as a timeline's are.
                if (!timelineMayPlace(player, button, record))
                    continue;
                placeObject(player, button, record);
                if (aborted(player))
                    break;
            }
            if (result == ButtonRecordReader::Result::UnreadableFilters) {
                if (player)
                    abortContent(*player);
                return 0;
            }
        }
    }
    button->setButtonStateBits(state);
    return 0;
}

} // namespace coreplayer
