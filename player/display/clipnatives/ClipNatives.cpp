// Class 900's dispatch, timeline control and the methods on depths: attach,
// create, duplicate, remove, swaps, the next free depth and the clip at a
// depth.

#include "player/display/clipnatives/ClipNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/character/SCharacter.h"
#include "player/display/fills/PixelSnapping.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"

#include <algorithm>
#include <climits>
#include <string>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::PreconvertedArgs;
using legacy::ScriptAtom;

namespace {

// Remove takes clips up to these stored depths (exclusive): through
// version 8 those of the timeline's depths, from 9 nearly all.
constexpr int32_t kRemovableBeforeVersion9 = 1064960;
constexpr int32_t kRemovableFromVersion9 = 2130706416;

// True for content versions 1 to 5. A version of 0 or less does not count as old, so such a call
// still gets its result. attachClip and duplicate ask this before they write the result, and
// attachClip also before it refuses a low depth.
bool resultless(const NativeCall& call)
{
    const int32_t running = call.heap.contentVersion();
    return running > 0 && running <= ClipNatives::kLastResultlessVersion;
}

// The movie's empty-clip character, made on first use; none when the id
// holds another kind.
SCharacter* emptyClipCharacter(ScriptThread& timeline)
{
    ScriptPlayer* movie = timeline.movie();
    if (!movie)
        return nullptr;
    // The dictionary is searched before anything is created, so the empty clips of one movie share
    // one character. An id already taken by another kind gives null, and attachClip then places
    // nothing.
    if (MovieCharacter* found = movie->dictionary().entry(ClipNatives::kEmptyClipId))
        return found->kind == kCharSprite ? found : nullptr;
    MovieCharacter* made = movie->dictionary().create(movie, ClipNatives::kEmptyClipId);
    if (!made)
        return nullptr;
    // A sprite with no frames and no tag data of its own: the data pointer is the parser's, but
    // the length is 0. loadProgress therefore reports 0 bytes for a clip made from it.
    made->kind = kCharSprite;
    made->tagCode = SCharacter::kRuntimeTagCode;
    made->spriteFrames = 0;
    made->data = timeline.parser().data();
    made->dataLength = 0;
    return made;
}

// The character id of bitmaps script attaches.
constexpr uint16_t kAttachedBitmapId = 0xffff;

// The stored depth of a script depth; none past the player's depths.
std::optional<int32_t> storedDepth(int32_t depth)
{
    // The sum is taken in 64 bits, because a depth near the top of int32_t would overflow before
    // it could be compared with the limit. Only the upper end is tested here; attachClip and
    // attachBitmap test the lower end on the script depth.
    const int64_t stored = int64_t(depth) + TV2Natives::kDepthOffset;
    if (stored > TV2Natives::kMaxStoredDepth)
        return std::nullopt;
    return int32_t(stored);
}

} // namespace

void ClipNatives::call(NativeCall& call)
{
    ScriptThread* timeline = LegacyClips::timelineOf(call.thisObject);
    // Attach goes ahead of the timeline test because attachClip makes that test itself, after
    // converting the arguments. With enough arguments but no timeline, the conversions still run
    // and only then is the call dropped.
    if (call.id == 0) {
        attachClip(call, kAttach, timeline);
        return;
    }
    if (!timeline)
        return;
    // The node can be null even when there is a timeline. Index 10 tests it in its case;
    // nextHighestDepth, clipAtDepth, tabIndex and rootLock each test the one they are handed.
    SObject* node = timeline->displayNode();
    switch (call.id) {
    case 1: return swapDepths(call, *timeline);
    case 2:
    case 3: return mapPoint(call, node, call.id == 2);
    case 4: return hitTest(call, *timeline);
    case 5:
    case 26: return bounds(call, *timeline, call.id == 5);
    case 6:
    case 7: return loadProgress(call, *timeline, call.id == 6);
    case 8: return attachAudio(call, *timeline);
    case 10:
        if (node)
            call.result.setInt(call.heap, node->depth() - TV2Natives::kDepthOffset);
        return;
    case 11: return setMask(call, *timeline);
    case 12: return timeline->play(true);
    case 13: return timeline->stop();
    case 14: return timeline->gotoFrame(timeline->currentFrame() + 1);
    // Frames count from 0 here, so at frame 0 the previous frame is 0 again and not -1. Next frame
    // is passed on without an upper clamp.
    case 15: return timeline->gotoFrame(std::max(timeline->currentFrame() - 1, 0));
    case 16:
    case 17: return gotoFrame(call, *timeline, call.id == 16);
    case 18: return duplicate(call, *timeline);
    case 19: return remove(call, *timeline);
    case 20: return startDrag(call, node);
    case 21:
        if (PointerInputHandler* input = m_clips.player().pointerInput())
            input->stopDrag();
        return;
    case 22: return nextHighestDepth(call, node);
    case 23: return clipAtDepth(call, node);
    case 24:
        call.result.setInt(call.heap, timeline->movie() ? timeline->movieVersion() : -1);
        return;
    case 25: return attachBitmap(call, *timeline);
    case 200:
    case 201: return tabIndex(call, node, call.id == 201);
    case 300:
    case 301: return rootLock(call, node, call.id == 301);
    // Any index without a case of its own ends up here, not just those of the display properties,
    // so a new method needs its case above.
    default: return displayProperty(call, node);
    }
}

// The modes differ in how they read the arguments and find the character; from the stored depth on
// they share one path. DrawingNatives calls this with kCreate and hands over its timeline
// untested, so null has to be handled here. Each failed test returns before placement and leaves
// the result unset.
void ClipNatives::attachClip(NativeCall& call, int mode, ScriptThread* timeline)
{
    legacy::ScriptHeap& heap = call.heap;
    ScriptAtom name;
    int32_t depth = 0;
    legacy::ScriptObject* init = nullptr;
    SCharacter* character = nullptr;
    if (mode == kAttach) {
        if (call.args.size() < 3)
            return;
        // The name is only made primitive here, so a number given as the name stays a number and
        // is refused below. Create asks for a string conversion instead, which turns the same
        // number into text and accepts it.
        PreconvertedArgs<4> a(call, {Preconversion::String, Preconversion::Primitive, Preconversion::Number,
                                        Preconversion::Object});
        const std::string linkage = legacy::atomToCStringStrict(a[0], heap.rules());
        name = a[1];
        depth = legacy::atomToInt(a[2], heap.rules());
        init = a.has(3) ? a[3].objectValue() : nullptr;
        // Only old code places below the lowest script depth.
        if (depth < -TV2Natives::kDepthOffset && !resultless(call))
            return;
        if (!name.value().isString() || !timeline || !timeline->movie())
            return;
        character = timeline->movie()->dictionary().exported(linkage);
    } else {
        if (call.args.size() < 2)
            return;
        PreconvertedArgs<2> a(call, {Preconversion::String, Preconversion::Number});
        name = a[0];
        depth = legacy::atomToInt(a[1], heap.rules());
        if (!name.value().isString() || !timeline)
            return;
        character = emptyClipCharacter(*timeline);
    }
    // From here on both modes are alike. The new clip becomes a child of the calling timeline's
    // node, so without that node there is nowhere to place it, whatever character and depth were
    // found.
    const std::optional<int32_t> stored = storedDepth(depth);
    SObject* parent = timeline->displayNode();
    if (!character || !stored || !parent)
        return;
    PlaceObjectRecord record;
    record.set(PlaceRecord::kHasCharacter | PlaceRecord::kHasName);
    record.place.character = character;
    record.place.depth = *stored;
    record.place.name = std::string(name.value().stringValue());
    record.place.scriptPlaced = true;
    record.place.attachedByScript = true;
    render::MATRIX::setIdentity(record.place.matrix, parent->usesFloatMatrices());
    // Inside a clip that masks its siblings the new clip is masked too.
    if (const uint16_t clipDepth = parent->aux().clipDepth) {
        record.set(PlaceRecord::kHasClipDepth);
        record.place.clipDepth = clipDepth;
    }
    record.initObject = init;
    // Placement can come back without a node, so the result is written only when there is one.
    // Code of version 5 or older has its clip placed all the same and merely gets no value.
    SObject* node = timeline->placeScriptClip(record);
    if (node && !resultless(call))
        call.result = m_clips.clipValue(node);
}

void ClipNatives::duplicate(NativeCall& call, ScriptThread& timeline)
{
    if (call.args.empty())
        return;
    PreconvertedArgs<3> a(call, {Preconversion::String, Preconversion::Number, Preconversion::Object});
    const ScriptAtom name = a[0].value();
    // A missing depth means script depth 0, which is stored as kDepthOffset. The name has no such
    // default: if its conversion does not yield a string, nothing is duplicated.
    const int32_t depth = a.has(1) ? legacy::atomToInt(a[1], call.heap.rules()) : 0;
    const std::optional<int32_t> stored = storedDepth(depth);
    if (!name.isString() || !stored)
        return;
    LegacyPaths paths(m_clips);
    SObject* node = paths.duplicateClip(timeline, name.stringValue(), *stored, a.has(2) ? a[2].objectValue() : nullptr);
    if (node && !resultless(call))
        call.result = m_clips.clipValue(node);
}

void ClipNatives::remove(NativeCall& call, ScriptThread& timeline)
{
    SObject* node = timeline.displayNode();
    if (!node)
        return;
    // The limit follows the version of the running code. A clip stored at exactly 1064960 is
    // refused up to version 8, since the limit is exclusive, and removed from version 9 on.
    const int32_t limit = TV2Natives::runningVersion(call.heap, timeline) >= 9 ? kRemovableFromVersion9 : kRemovableBeforeVersion9;
    // The lower bound is script depth 0. A clip at script depth -1 is stored one below
    // kDepthOffset and stays in place in every version.
    if (node->depth() < TV2Natives::kDepthOffset || node->depth() >= limit)
        return;
    LegacyPaths paths(m_clips);
    paths.removeClip(timeline);
}

void ClipNatives::swapDepths(NativeCall& call, ScriptThread& timeline)
{
    SObject* node = timeline.displayNode();
    SObject* parent = node ? node->parent() : nullptr;
    if (call.args.empty() || !parent)
        return;
    const ScriptAtom target = call.args[0].value();
    int64_t other;
    // Only a true number is taken as a depth. Anything else, a numeric string such as "5"
    // included, is turned into a string and looked up as a target path.
    if (target.isNumber()) {
        // Widened before the offset is added, so that a huge script depth is caught by the range
        // test below instead of wrapping into a valid one.
        other = int64_t(legacy::atomToInt(target, call.heap.rules())) + TV2Natives::kDepthOffset;
    } else {
        ScriptAtom path = legacy::preconvert(call.heap, target, Preconversion::String);
        SObject* otherNode = TV2Natives::nodeOf(m_clips, path);
        // Depths are relative to a parent, so the other clip must be a sibling; a clip elsewhere
        // in the tree leaves both where they are.
        if (!otherNode || otherNode->parent() != parent)
            return;
        other = otherNode->depth();
    }
    const int32_t mine = node->depth();
    // Both depths must lie between 0 and kMaxStoredDepth. This also makes the narrowing of the
    // 64-bit value in the call below exact. For a numeric target no test is made that a child
    // exists at that depth.
    if (mine < 0 || mine > TV2Natives::kMaxStoredDepth || other < 0 || other > TV2Natives::kMaxStoredDepth)
        return;
    DisplayList::swapDepths(parent, mine, parent, int32_t(other));
}

void ClipNatives::nextHighestDepth(NativeCall& call, SObject* node)
{
    if (!node)
        return;
    // Starting at -1 makes the answer 0 for a clip without children, and keeps it from going below
    // 0. Children at script depths -5 and 3 give 4; a lone child at -5 gives 0. Children stored
    // above kMaxStoredDepth are passed over, as no new clip could follow them.
    int32_t highest = -1;
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        if (c->depth() <= TV2Natives::kMaxStoredDepth)
            highest = std::max(highest, c->depth() - TV2Natives::kDepthOffset);
    call.result.setInt(call.heap, highest + 1);
}

void ClipNatives::clipAtDepth(NativeCall& call, SObject* node)
{
    if (!node || call.args.empty())
        return;
    PreconvertedArgs<1> a(call, {Preconversion::Number});
    // An undefined depth ends the call here, before atomToInt could turn it into some depth to
    // look up.
    if (a[0].value().isUndefined())
        return;
    const std::optional<int32_t> stored = storedDepth(legacy::atomToInt(a[0], call.heap.rules()));
    if (!stored)
        return;
    for (SObject* c = node->firstChild(); c; c = c->nextSibling()) {
        // The first child at the depth settles the search. If it has no timeline it is not a clip,
        // and the result stays undefined.
        if (c->depth() == *stored) {
            if (LegacyClips::timelineOf(c))
                call.result = m_clips.clipValue(c);
            return;
        }
    }
}

void ClipNatives::setMask(NativeCall& call, ScriptThread& timeline)
{
    SObject* node = timeline.displayNode();
    if (!node || call.args.empty())
        return;
    const ScriptAtom value = legacy::preconvert(call.heap, call.args[0], Preconversion::String).value();
    // Undefined or null takes the mask off and leaves the result undefined. In the other branch
    // the result is a boolean, false both when the path names no node and when setMask returns 0.
    if (value.isUndefined() || value.isNull()) {
        node->setMask(nullptr);
        return;
    }
    SObject* mask = TV2Natives::nodeOf(m_clips, value);
    call.result.setBoolean(mask && node->setMask(mask) != 0);
}

void ClipNatives::gotoFrame(NativeCall& call, ScriptThread& timeline, bool play)
{
    if (call.args.empty())
        return;
    // The reference is handled as text, so frame 5 and "5" take the same path through
    // resolveFrameReference.
    const ScriptAtom value = legacy::preconvert(call.heap, call.args[0], Preconversion::String);
    const std::string text = legacy::atomToCStringStrict(value, call.heap.rules());
    LegacyPaths paths(m_clips);
    int32_t frame = 0;
    // The reference may name another clip's timeline. The jump and the play below must therefore
    // go to the target returned, not to the calling timeline.
    ScriptThread* target = paths.resolveFrameReference(text, &timeline, frame);
    if (!target)
        return;
    // The jump comes before play, so that playback goes on from the new frame. Index 17 makes the
    // jump alone.
    target->gotoFrame(frame);
    if (play)
        target->play(true);
}

void ClipNatives::attachBitmap(NativeCall& call, ScriptThread& timeline)
{
    if (call.args.size() < 2 || !timeline.displayNode() || !timeline.movie())
        return;
    ScriptAtom source = call.args[0];
    TV2Natives::clipValueOf(m_clips, source);
    PreconvertedArgs<4> a(call, {Preconversion::None, Preconversion::Number, Preconversion::String, Preconversion::None});
    // The bitmap is looked up only after the arguments are converted, since converting an object
    // can run script.
    BitmapDataImpl* bitmap = TV2Natives::bitmapOf(m_clips, source);
    const int32_t depth = legacy::atomToInt(a[1], call.heap.rules());
    // An image that is still pending is enough here, whereas DrawingNatives::bitmapFill asks for
    // pixels. The lower depth limit holds for old code too, unlike in attachClip.
    if (!bitmap || !(bitmap->hasPixels() || bitmap->hasPendingImage()) || depth < -TV2Natives::kDepthOffset)
        return;
    const std::optional<int32_t> stored = storedDepth(depth);
    if (!stored)
        return;
    // Snapping by the exact word; anything else is "auto".
    PixelSnapping snapping = PixelSnapping::Auto;
    if (a.has(2)) {
        const std::string word = legacy::atomToCString(a[2], call.heap.rules());
        if (word == "always")
            snapping = PixelSnapping::Always;
        else if (word == "never")
            snapping = PixelSnapping::Never;
    }
    // Each call makes its own character, which is not entered in the movie's dictionary; the
    // shared id therefore cannot be used to find it again.
    auto shown = std::make_unique<MovieCharacter>(timeline.movie(), kAttachedBitmapId, kCharBitmapNode, SCharacter::kRuntimeTagCode);
    shown->flags |= SCharacter::kFlagRuntime;
    const int32_t width = bitmap->getWidth() * TV2Natives::kTwipsPerPixel, height = bitmap->getHeight() * TV2Natives::kTwipsPerPixel;
    // Bounds are in twips, 20 to the pixel: a bitmap of 100 by 50 pixels gets 0 to 2000 across and
    // 0 to 1000 down. Taking the minimum and maximum with 0 keeps each pair in order.
    shown->bounds = {std::min(0, width), std::max(0, width), std::min(0, height), std::max(0, height)};
    shown->edgeBounds = shown->bounds;
    auto ref = std::make_unique<BitmapNodeRef>(bitmap, nullptr, nullptr);
    ref->setPixelSnapping(snapping);
    if (a.has(3))
        ref->setSmoothing(legacy::atomToBoolean(a[3], call.heap.rules()));
    // Ownership moves from ref to the character and then to the record, so a plain pointer is kept
    // for setUser, which has to wait until placement has made the node.
    BitmapNodeRef* kept = ref.get();
    shown->bitmapRef = std::move(ref);
    PlaceObjectRecord record;
    record.set(PlaceRecord::kHasCharacter);
    // The plain pointer is taken before shown is moved into the record further down; after the
    // move shown is null, while the character keeps its address.
    record.place.character = shown.get();
    record.place.depth = *stored;
    record.place.scriptPlaced = true;
    render::MATRIX::setIdentity(record.place.matrix, timeline.displayNode()->usesFloatMatrices());
    record.madeCharacter = std::move(shown);
    if (SObject* node = timeline.placeScriptClip(record)) {
        kept->setUser(node);
        node->modify(SObject::kChanged);
    }
}

void ClipNatives::loadProgress(NativeCall& call, ScriptThread& timeline, bool total)
{
    ScriptPlayer* movie = timeline.movie();
    if (!movie)
        return;
    int32_t bytes = 0;
    if (timeline.isMovieRoot()) {
        // The movie's length, and what of it has come.
        bytes = total ? std::max(movie->totalLength(), 0) : movie->bytesAvailable();
    } else {
        // A clip's definition is whole once the clip is placed: both are
        // its length.
        const SCharacter* definition = timeline.displayNode() ? timeline.displayNode()->character() : nullptr;
        // The total flag plays no part for a clip. A missing definition, one that is no sprite,
        // and a length of INT_MAX all report 0.
        bytes = definition && definition->kind == kCharSprite && definition->dataLength != INT_MAX ? definition->dataLength : 0;
    }
    call.result.setInt(call.heap, bytes);
}

void ClipNatives::tabIndex(NativeCall& call, SObject* node, bool write)
{
    if (!node)
        return;
    if (!write) {
        // A tab index of -1 means none and reads as undefined. Writing undefined or null stores
        // that same -1, so clearing the index and reading it back agree.
        if (node->aux().tabIndex != -1)
            call.result.setInt(call.heap, node->aux().tabIndex);
        return;
    }
    if (call.args.empty())
        return;
    const ScriptAtom value = legacy::preconvert(call.heap, call.args[0], Preconversion::Number).value();
    node->setTabIndex(value.isUndefined() || value.isNull() ? -1 : legacy::atomToInt(value, call.heap.rules()));
}

void ClipNatives::rootLock(NativeCall& call, SObject* node, bool write)
{
    if (!node)
        return;
    if (write)
        node->setRootLocked(legacy::atomToBoolean(call.arg(0), call.heap.rules()));
    else
        call.result = ScriptAtom::boolean(node->rootLocked());
}

} // namespace coreplayer
