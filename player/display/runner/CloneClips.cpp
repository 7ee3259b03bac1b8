// The legacy engine's two placements: duplicating a clip and replacing a
// clip by an empty one. Both describe the new node with a placement record
// built from the old node.

#include "player/display/runner/ScriptThread.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineVersionRules.h"
#include "player/display/surface/RenderSurface.h"

namespace coreplayer {

namespace {

// A copy of a runtime-made character with its own identity (the node that
// shows it owns it).
MovieCharacter* copyCharacter(const SCharacter& from)
{
    auto* c = new MovieCharacter(from.owner, from.id, from.kind, from.tagCode);
    c->bounds = from.bounds;
    c->edgeBounds = from.edgeBounds;
    c->morphEndBounds = from.morphEndBounds;
    c->morphEndEdgeBounds = from.morphEndEdgeBounds;
    c->scale9Record = from.scale9Record;
    c->scale9Length = from.scale9Length;
    c->data = from.data;
    c->dataLength = from.dataLength;
    c->flags = from.flags;
    c->position = from.position;
    if (const auto* m = dynamic_cast<const MovieCharacter*>(&from)) {
        c->shapeFlags = m->shapeFlags;
        c->spriteFrames = m->spriteFrames;
        c->bitmapSource = m->bitmapSource;
        c->bitmapFill = m->bitmapFill;
        c->standsFor = m->standsFor;
        c->loadedMovie = m->loadedMovie;
    }
    return c;
}

bool hasColourTransform(const SObject* node) { return node->aux().colorTransform.kind != render::ColorTransform::kIdentity; }

// Clip actions of the timeline's own list, as a record carries them.
void takeClipActions(ScriptThread& from, PlaceObjectRecord& record)
{
    const ClipActionBlock* actions = from.clipActions();
    if (!actions || !actions->begin)
        return;
    record.set(PlaceObjectRecord::kHasClipActions);
    record.clipActions = *actions;
    record.place.clipActions = &record.clipActions;
    if (const uint8_t* base = from.movie() ? from.movie()->parser().data() : nullptr)
        record.clipActionFileOffset = uint32_t(from.fileOffsetBase() + (actions->begin - base));
    record.version = uint32_t(from.movieVersion());
}

}

SObject* ScriptThread::duplicateClip(ScriptThread& parent, ScriptThread& source, const std::optional<std::string>& name,
    int32_t depth, const void* initObject)
{
    SObject* from = source.displayNode();
    SObject* into = parent.displayNode();
    if (!from || !into || !from->character())
        return nullptr;
    // Handles of legacy clip objects are the legacy engine's.
    // The copy's placement: character (a runtime one copied), matrix, colour transform, depth.
    PlaceObjectRecord record;
    record.timeline = &parent;
    record.set(PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix | PlaceObjectRecord::kDuplicate);
    record.place.internal |= PlaceRecord::kMarkNode;
    SCharacter* c = from->character();
    if (c->flags & SCharacter::kFlagRuntime)
        record.madeCharacter.reset(c = copyCharacter(*c));
    record.place.character = c;
    record.place.matrix = from->matrix();
    if (hasColourTransform(from)) {
        record.set(PlaceRecord::kHasColorTransform);
        record.place.colorTransform = from->aux().colorTransform;
    }
    record.place.depth = depth;
    record.initObject = initObject;
    // An empty name is the absent one.
    if (name) {
        record.set(PlaceRecord::kHasName);
        if (!name->empty())
            record.place.name = *name;
    }
    if (const uint16_t clipDepth = from->aux().clipDepth) {
        record.set(PlaceRecord::kHasClipDepth);
        record.place.clipDepth = clipDepth;
    }
    // A loaded movie's clip keeps its movie data and its own player.
    if (c->kind == kCharScriptSprite) {
        if (auto* copy = dynamic_cast<MovieCharacter*>(c); copy && record.madeCharacter) {
            copy->data = source.parser().data();
            copy->loadedMovie = &source;
        }
        record.set(PlaceObjectRecord::kLoadedMovieData);
        record.place.internal |= PlaceRecord::kSeparatePlayer;
    }
    takeClipActions(source, record);
    // The copy replaces what is at the depth.
    CorePlayer* player = parent.player();
    DisplayList::removeObject(player, into, depth);
    SObject* node = parent.place(record);
    // Then takes the source's duplicate state (and, in some versions, its blend mode).
    if (node) {
        parent.seams().copyDuplicateState(source, node);
        if (versions::cloneCopiesSurfaceState(source.movieVersion()))
            node->setBlendMode(from->aux().blendMode);
    }
    return node;
}

SObject* ScriptThread::placeScriptClip(PlaceObjectRecord& record)
{
    SObject* into = displayNode();
    if (!into)
        return nullptr;
    record.timeline = this;
    DisplayList::removeObject(player(), into, record.place.depth);
    return place(record);
}

SObject* ScriptThread::replaceWithEmptyClip(ScriptThread& parent, ScriptThread& timeline, bool replace, bool keep)
{
    SObject* node = timeline.displayNode();
    SObject* into = parent.displayNode();
    if (!node || !into)
        return nullptr;
    CorePlayer* player = parent.player();
    const int32_t depth = node->depth();
    if (!replace) {
        DisplayList::removeObject(player, into, depth, keep ? &timeline : nullptr);
        return nullptr;
    }
    PlaceObjectRecord record;
    record.timeline = &parent;
    auto* empty = new MovieCharacter(parent.movie(), kEmptySpriteId, kCharSprite, SCharacter::kRuntimeTagCode);
    record.madeCharacter.reset(empty);
    empty->flags |= SCharacter::kFlagRuntime;
    empty->spriteFrames = 0;
    empty->data = parent.parser().data();
    empty->dataLength = 0;
    if (const SCharacter* old = node->character()) {
        empty->bounds = old->bounds;
        empty->edgeBounds = old->edgeBounds;
    }
    record.set(PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix);
    record.place.character = empty;
    record.place.depth = depth;
    record.place.matrix = node->matrix();
    record.place.scriptPlaced = (node->flags() & SObject::kScriptMoved) != 0;
    record.place.clipLayer = (node->flags() & SObject::kClipLayer) != 0;
    if (RenderSurface* surface = node->aux().cacheSurface; surface && versions::cloneCopiesSurfaceState(node->movieVersion())) {
        record.set(PlaceRecord::kHasCacheAsBitmap);
        record.place.cacheAsBitmap = surface->cacheAsBitmap();
        if (surface->options() & RenderSurface::kFiltersOption) {
            record.set(PlaceRecord::kHasFilters);
            record.place.hasFilterList = true;
        }
    }
    if (hasColourTransform(node)) {
        record.set(PlaceRecord::kHasColorTransform);
        record.place.colorTransform = node->aux().colorTransform;
    }
    takeClipActions(timeline, record);
    record.set(PlaceRecord::kHasRatio);
    record.place.ratio = node->aux().ratio;
    if (node->flags() & SObject::kPlacementInternal) {
        record.set(PlaceObjectRecord::kDuplicate);
        record.place.internal |= PlaceRecord::kMarkNode;
    }
    if (!node->name().empty()) {
        record.set(PlaceRecord::kHasName);
        record.place.name = node->name();
    }
    // The parent's link to the child at that depth follows the new node.
    const bool linked = into->aux().placementLink == node;
    DisplayList::removeObject(player, into, depth);
    SObject* placed = parent.place(record);
    if (linked)
        into->setPlacementLink(placed);
    return placed;
}

} // namespace coreplayer
