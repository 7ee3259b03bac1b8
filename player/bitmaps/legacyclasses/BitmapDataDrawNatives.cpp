// The legacy BitmapData's draw (a bitmap, or a clip's display subtree as
// far as the drawing movie may read it), its hit tests and compare.

#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapRegionOps.h"
#include "player/bitmaps/engine/MovieDrawAccess.h"
#include "player/bitmaps/legacyclasses/BitmapDataArguments.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/HitTests.h"

#include <algorithm>
#include <optional>
#include <string>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;

namespace {

// What a refused owner answers (anything but 1 refuses).
constexpr int32_t kRefusedAccess = 0;

uint32_t alphaThreshold(const NativeCall& call, const ScriptAtom& value)
{
    // Clamping comes before the cast, so -1 becomes 0 instead of a huge unsigned value, and 300
    // becomes 255.
    return uint32_t(std::clamp(integerOf(call, value), 0, 255));
}

} // namespace

void BitmapDataNatives::draw(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, 0);
    if (!a.has(0))
        return;
    legacy::ScriptHeap& heap = call.heap;
    // Success is assumed from here on: the bitmap path below returns without setting a result and
    // relies on this 0, while the failures overwrite it. A call without a source has already left
    // with -1.
    call.result = heap.number(0);
    // The identity state and the matrix read from the script must use the same form, so one flag
    // feeds both. Without a player it is false.
    const bool floatForm = m_player && displayTreeOf(*m_player).floatMatrices;
    DrawState state = DrawState::identity(floatForm);
    // A matrix argument that is present but unreadable ends the call with -4 before the source is
    // even looked at.
    if (a.has(1) && !TV2Natives::readMatrix(heap, a[1], floatForm, state.matrix)) {
        call.result = heap.number(-4);
        return;
    }
    // Unlike the matrix, an unreadable colour transform is no error; the identity one stays in
    // place.
    if (a.has(2))
        state.colorTransform = ColorTransformNatives::transformOf(a[2]).value_or(state.colorTransform);
    uint8_t mode = 1;
    // Mode 1 counts as no blend mode at all, so hasBlendMode stays unset both for it and for a
    // value that cannot be read.
    if (a.has(3) && TV2Natives::blendModeOf(heap, a[3], mode) && mode != 1) {
        state.hasBlendMode = true;
        state.blendMode = mode;
    }
    // A clip rectangle that is missing or unreadable falls back to the whole target bitmap.
    const render::SRECT clip = (a.has(4) ? rectOf(call, a[4]) : std::nullopt).value_or(boundsOf(bitmap));
    const bool smoothing = a.has(5) && booleanOf(call, a[5]);
    const int32_t factor = bitmap.owner().antialias();
    // The source is tried as a bitmap first and as a display node second. A bitmap whose pixels
    // cannot be had answers -3 and does not fall through to the node lookup.
    if (BitmapDataImpl* source = bitmapArgument(m_clips, a[0])) {
        source->resolvePendingImage();
        if (!source->hasPixels()) {
            call.result = heap.number(-3);
            return;
        }
        drawBitmapData(bitmap, *source, state, clip, smoothing, factor);
        return;
    }
    SObject* node = m_clips ? TV2Natives::nodeOf(*m_clips, a[0]) : nullptr;
    if (!node) {
        call.result = heap.number(-2);
        return;
    }
    // The drawing movie is that of the calling timeline.
    ScriptThread* timeline = callTimeline(call, m_clips);
    ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
    // The context needs both a calling movie and a player; lacking either, it is null and
    // MovieDrawAccess has to decide without one.
    SecurityContext* context = movie && m_player ? securityOf(*m_player).contextOfKey(movie->movieSecurityContext()) : nullptr;
    MovieDrawAccess access(m_player, context, kRefusedAccess);
    DrawRefusal refusal;
    call.result = heap.number(drawDisplayObject(bitmap, &access, movie ? movie->url() : std::string(), *node, state, clip,
        refusal, factor, false, false));
}

void BitmapDataNatives::hitTest(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, argumentBits(1, 2) | argumentBits(4, 5));
    if (!a.has(2))
        return;
    legacy::ScriptHeap& heap = call.heap;
    const std::optional<render::SPOINT> first = pointOf(call, a[0]);
    if (!first) {
        call.result = heap.number(-2);
        return;
    }
    const uint32_t t1 = alphaThreshold(call, a[1]);
    render::LockablePixelStore& store = *bitmap.store();
    // The third argument is tried as a rectangle, then a point, then a bitmap. The order settles
    // the outcome for an object that could be read in more than one way.
    if (const std::optional<render::SRECT> r = rectOf(call, a[2])) {
        // A completed test answers a boolean, while failures answer negative numbers, so a script
        // can tell false from an error.
        call.result.setBoolean(render::hitTestRect(store, t1, *first, *r));
        return;
    }
    if (const std::optional<render::SPOINT> p = pointOf(call, a[2])) {
        call.result.setBoolean(render::hitTestPoint(store, t1, *first, *p));
        return;
    }
    BitmapDataImpl* other = bitmapArgument(m_clips, a[2]);
    if (other)
        other->resolvePendingImage();
    if (!other || !other->hasPixels()) {
        call.result = heap.number(-3);
        return;
    }
    // Starting with a default point separates two cases: an omitted argument keeps it, while one
    // that is given but unreadable replaces it with nothing and answers -4.
    std::optional<render::SPOINT> second = render::SPOINT {};
    if (a.has(3))
        second = pointOf(call, a[3]);
    if (!second) {
        call.result = heap.number(-4);
        return;
    }
    // The second bitmap's threshold defaults to 1, not 0, when omitted.
    const uint32_t t2 = a.has(4) ? alphaThreshold(call, a[4]) : 1;
    call.result.setBoolean(render::hitTestStores(store, t1, *first, *other->store(), t2, *second));
}

void BitmapDataNatives::compare(NativeCall& call, BitmapDataImpl& bitmap)
{
    if (call.args.empty())
        return;
    legacy::ScriptHeap& heap = call.heap;
    BitmapDataImpl* other = bitmapArgument(m_clips, call.args[0]);
    if (other)
        other->resolvePendingImage();
    if (!other || !other->hasPixels()) {
        call.result = heap.number(-2);
        return;
    }
    // Width takes precedence: 100x50 against 80x40 answers -3 although the heights differ too, and
    // 100x50 against 100x40 answers -4.
    if (other->getWidth() != bitmap.getWidth() || other->getHeight() != bitmap.getHeight()) {
        call.result = heap.number(other->getWidth() != bitmap.getWidth() ? -3 : -4);
        return;
    }
    const BitmapOwner owner { m_player, &heap.collector(), heap.contentVersion() };
    BitmapDataImpl* differences = compareBitmaps(owner, bitmap, *other);
    // No difference bitmap means there is nothing to hand over, and the script gets the number 0
    // instead of an object.
    if (!differences) {
        call.result = heap.number(0);
        return;
    }
    // The new bitmap's memory is reported before a script object takes it over, as account() does
    // for the bitmaps made in BitmapDataNatives.cpp.
    differences->setAccounted(true);
    differences->updateMemoryAccounting();
    call.result = TV2Natives::newBitmapDataObject(heap, differences);
}

} // namespace coreplayer
