/*
 * Routes a script call on a legacy bitmap object to the code that performs it and turns the
 * outcome into a script value. call() deals with construction and loadBitmap first, as neither
 * needs an existing bitmap; otherwise it presets -1, finds the receiver's bitmap and resolves a
 * pending image if the method needs pixels. callOnOne then gets the call, and ids it does not know
 * go on to callCopying. Construction, loadBitmap and clone share one path: make the bitmap,
 * release it if unusable, otherwise account for it and attach it to a script object.
 */
#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapFilterHost.h"
#include "player/bitmaps/engine/BitmapPixelAccess.h"
#include "player/bitmaps/engine/BitmapRegionOps.h"
#include "player/bitmaps/legacyclasses/BitmapDataArguments.h"
#include "player/core/services/BitmapLimits.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "player/display/clipnatives/LegacyFilterObjects.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// Id 0 is the constructor, tested directly in call(). The numbers skipped between 1 and 24 are the
// copying methods' ids, which callOnOne must answer with false.
enum Method : int32_t {
    kGetPixel = 1, kSetPixel = 2, kFillRect = 3, kScroll = 6, kGetPixel32 = 10, kSetPixel32 = 11, kFloodFill = 12,
    kColorBounds = 13, kPerlinNoise = 14, kColorTransform = 15, kNoise = 19, kClone = 21, kDispose = 22,
    kGenerateFilterRect = 23, kDraw = 8, kHitTest = 16, kCompare = 24, kWidth = 100, kHeight = 102, kRectangle = 104,
    kTransparent = 106, kLoadBitmap = 40,
};
constexpr int32_t kMaxOctaves = 30;

// A made bitmap as script-owned, its memory reported.
void account(BitmapDataImpl* bitmap)
{
    // Callers come here after their checks have passed; a rejected bitmap is released without
    // having been accounted for.
    bitmap->setAccounted(true);
    bitmap->updateMemoryAccounting();
}

} // namespace

void BitmapDataNatives::construct(NativeCall& call)
{
    // Clearing thisObject is how a failed construction is reported, here and after the size check
    // below; there is no error code.
    if (!call.isConstruct || !call.thisObject || call.args.size() < 2) {
        call.thisObject = nullptr;
        return;
    }
    // An object that is not plain is left untouched and gets no bitmap, but the construction does
    // not count as failed.
    if (!call.thisObject->isPlainObject())
        return;
    const BitmapArguments a(call, argumentBits(0, call.args.size() >= 4 ? 4 : 2));
    const int32_t width = integerOf(call, a[0]), height = integerOf(call, a[1]);
    // The defaults give a transparent bitmap filled with opaque white.
    const bool transparent = a.has(2) ? booleanOf(call, a[2]) : true;
    const uint32_t fill = a.has(3) ? uint32_t(integerOf(call, a[3])) : 0xffffffffu;
    const BitmapOwner owner { m_player, &call.heap.collector(), call.heap.contentVersion() };
    // The size rule of the running code's version (the player's own
    // check, inside, is by its root movie's).
    BitmapDataImpl* bitmap = BitmapDataImpl::createSized(owner, width, height, transparent, fill, true);
    // The bitmap must pass two tests: it got its pixels, and its size suits the running code's
    // version. It has no owner yet, so it must be released here or it would leak.
    if (!bitmap->hasPixels() || !bitmapSizeValidForVersion(call.heap.contentVersion(), width, height)) {
        bitmap->release(nullptr);
        call.thisObject = nullptr;
        return;
    }
    account(bitmap);
    TV2Natives::adoptBitmapData(call.thisObject, bitmap);
}

void BitmapDataNatives::loadBitmap(NativeCall& call)
{
    ScriptThread* timeline = call.args.empty() ? nullptr : callTimeline(call, m_clips);
    ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
    if (!movie)
        return;
    // The name is reduced to a primitive before it becomes a string, so an object passed as the
    // name goes through its conversion first. Failures in this method leave call.result as it was,
    // since call() sets -1 only later.
    const ScriptAtom name = legacy::preconvert(call.heap, call.args[0], legacy::Preconversion::Primitive);
    SCharacter* character = movie->findExportedSymbol(legacy::atomToCString(name, call.heap.rules()));
    if (!character || character->kind != kCharBitmap)
        return;
    const BitmapOwner owner { m_player, &call.heap.collector(), call.heap.contentVersion() };
    BitmapDataImpl* bitmap = BitmapDataImpl::create(owner, character);
    // A pending image is good enough here, unlike in construct and clone; call() resolves it when
    // a method first needs the pixels.
    if (!bitmap->hasPixels() && !bitmap->hasPendingImage()) {
        bitmap->release(nullptr);
        return;
    }
    account(bitmap);
    // The receiver is the class itself, so the new object's prototype is read from its "prototype"
    // member. clone, called on an instance, reads "__proto__" instead.
    call.result = TV2Natives::newBitmapDataObject(call.heap, bitmap,
        TV2Natives::member(call.heap, call.thisObject, "prototype").value_or(ScriptAtom()));
}

void BitmapDataNatives::perlinNoise(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, argumentBits(0, 4));
    if (!a.has(5))
        return;
    const legacy::ConversionRules rules = call.heap.rules();
    const int32_t octaves = std::clamp(integerOf(call, a[2]), 0, kMaxOctaves);
    // The extra element keeps both vectors non-empty, so data() points at a real element even with
    // 0 octaves.
    std::vector<double> offsetsX(size_t(octaves) + 1, 0.0), offsetsY(size_t(octaves) + 1, 0.0);
    if (ScriptObject* offsets = a.has(8) ? a[8].objectValue() : nullptr) {
        const std::optional<ScriptAtom> x = TV2Natives::member(call.heap, offsets, "x");
        const std::optional<ScriptAtom> y = TV2Natives::member(call.heap, offsets, "y");
        // An object with both x and y is a single offset used for every octave. Anything else is
        // read as an array of points, so an object with x alone and no length gives no offsets.
        if (x && y) {
            std::fill(offsetsX.begin(), offsetsX.end(), legacy::atomToNumber(*x, rules));
            std::fill(offsetsY.begin(), offsetsY.end(), legacy::atomToNumber(*y, rules));
        } else {
            const std::optional<ScriptAtom> length = TV2Natives::member(call.heap, offsets, "length");
            // The smaller count wins: a length of 5 with 3 octaves reads elements 0 to 2. A
            // negative length skips the loop, and elements that are not objects keep an offset of
            // 0.
            const int32_t n = std::min(length ? integerOf(call, *length) : 0, octaves);
            for (int32_t i = 0; i < n; ++i) {
                const std::optional<ScriptAtom> e = TV2Natives::member(call.heap, offsets, std::to_string(i));
                ScriptObject* point = e ? e->objectValue() : nullptr;
                if (!point)
                    continue;
                if (std::optional<ScriptAtom> px = TV2Natives::member(call.heap, point, "x"))
                    offsetsX[size_t(i)] = legacy::atomToNumber(*px, rules);
                if (std::optional<ScriptAtom> py = TV2Natives::member(call.heap, point, "y"))
                    offsetsY[size_t(i)] = legacy::atomToNumber(*py, rules);
            }
        }
    }
    const render::SRECT all = boundsOf(bitmap);
    const uint32_t channels = a.has(6) ? uint32_t(integerOf(call, a[6])) : 7;
    const bool gray = a.has(7) && booleanOf(call, a[7]);
    // If the noise cannot be made, the bitmap is not invalidated and the result stays -1.
    if (!bitmap.perlinNoise(all, legacy::atomToNumber(a[0], rules), legacy::atomToNumber(a[1], rules), octaves,
            integerOf(call, a[3]), booleanOf(call, a[4]), booleanOf(call, a[5]), channels, gray, offsetsX.data(),
            offsetsY.data()))
        return;
    bitmap.invalidate(all, true);
    call.result = call.heap.number(0);
}

void BitmapDataNatives::clone(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapOwner owner { m_player, &call.heap.collector(), call.heap.contentVersion() };
    BitmapDataImpl* copy = BitmapDataImpl::createCopy(owner, bitmap, true);
    if (!copy->hasPixels()) {
        copy->release(nullptr);
        return;
    }
    account(copy);
    call.result = TV2Natives::newBitmapDataObject(call.heap, copy,
        TV2Natives::member(call.heap, call.thisObject, "__proto__").value_or(ScriptAtom()));
}

void BitmapDataNatives::generateFilterRect(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, 0);
    if (!a.has(1))
        return;
    const std::optional<render::SRECT> r = rectOf(call, a[0]);
    if (!r)
        return;
    // call() does not resolve a pending image for this method, so the code here must not count on
    // pixels being present.
    render::FilterEffect* effect = filterEffectOf(a[1].objectValue());
    if (!effect) {
        call.result = call.heap.number(-2);
        return;
    }
    const render::SRECT o = filterRectOf(bitmap, *r, effect);
    // An empty result becomes a rectangle of zeros instead of one computed from its limits.
    // Widening to double before subtracting keeps a very wide rectangle from overflowing integer
    // arithmetic.
    call.result = o.isEmpty() ? TV2Natives::newRectangle(call.heap, 0, 0, 0, 0)
                              : TV2Natives::newRectangle(call.heap, o.xmin, o.ymin, double(o.xmax) - o.xmin,
                                    double(o.ymax) - o.ymin);
}

bool BitmapDataNatives::callOnOne(NativeCall& call, BitmapDataImpl& bitmap)
{
    legacy::ScriptHeap& heap = call.heap;
    // True means the id was recognised, even when missing arguments left the result at -1; false
    // sends the call on to callCopying.
    switch (call.id) {
    case kWidth: call.result = heap.number(bitmap.getWidth()); return true;
    case kHeight: call.result = heap.number(bitmap.getHeight()); return true;
    case kRectangle: call.result = TV2Natives::newRectangle(heap, 0, 0, bitmap.getWidth(), bitmap.getHeight()); return true;
    case kTransparent: call.result.setBoolean(bitmap.transparent()); return true;
    case kGetPixel:
    case kGetPixel32: {
        const BitmapArguments a(call, argumentBits(0, 2));
        if (!a.has(1))
            return true;
        const uint32_t p = readPixel32(bitmap, integerOf(call, a[0]), integerOf(call, a[1]));
        // getPixel drops the alpha and is never negative, while getPixel32 answers the whole value
        // as a signed number: 0xffffffff gives 16777215 from the first and -1 from the second.
        call.result = heap.number(call.id == kGetPixel ? double(p & 0xffffffu) : double(int32_t(p)));
        return true;
    }
    case kSetPixel:
    case kSetPixel32: {
        const BitmapArguments a(call, argumentBits(0, 3));
        if (!a.has(2))
            return true;
        const int32_t x = integerOf(call, a[0]), y = integerOf(call, a[1]);
        const uint32_t colour = uint32_t(integerOf(call, a[2]));
        // A change is announced only if the write reports one, but the script gets 0 either way.
        if (call.id == kSetPixel ? writePixel(bitmap, x, y, colour) : writePixel32(bitmap, x, y, colour))
            pixelChanged(bitmap, x, y);
        call.result = heap.number(0);
        return true;
    }
    case kFillRect: {
        const BitmapArguments a(call, argumentBits(1, 2));
        if (!a.has(1))
            return true;
        if (const std::optional<render::SRECT> r = rectOf(call, a[0])) {
            fillBitmapRect(bitmap, *r, uint32_t(integerOf(call, a[1])));
            call.result = heap.number(0);
        }
        return true;
    }
    case kScroll: {
        const BitmapArguments a(call, argumentBits(0, 2));
        if (!a.has(1))
            return true;
        scrollBitmap(bitmap, integerOf(call, a[0]), integerOf(call, a[1]));
        call.result = heap.number(0);
        return true;
    }
    case kFloodFill: {
        const BitmapArguments a(call, argumentBits(0, 3));
        if (!a.has(2))
            return true;
        const bool changed = floodFillBitmap(bitmap, integerOf(call, a[0]), integerOf(call, a[1]), uint32_t(integerOf(call, a[2])));
        call.result = heap.number(changed ? 1 : 0);
        return true;
    }
    case kColorBounds: {
        const BitmapArguments a(call, argumentBits(0, 2));
        if (!a.has(1))
            return true;
        render::SRECT r;
        const bool findColor = a.has(2) ? booleanOf(call, a[2]) : true;
        if (colourBoundsOf(bitmap, uint32_t(integerOf(call, a[0])), uint32_t(integerOf(call, a[1])), findColor, r))
            call.result = TV2Natives::newRectangle(heap, r.xmin, r.ymin, double(r.xmax) - r.xmin, double(r.ymax) - r.ymin);
        return true;
    }
    case kColorTransform: {
        const BitmapArguments a(call, 0);
        if (!a.has(1))
            return true;
        const std::optional<render::SRECT> r = rectOf(call, a[0]);
        // The transform is read only after a readable rectangle, so t is empty in both failures
        // and r tells them apart: -2 for the rectangle, -3 for the transform.
        const std::optional<render::ColorTransform> t = r ? ColorTransformNatives::transformOf(a[1]) : std::nullopt;
        if (!t) {
            call.result = heap.number(r ? -3 : -2);
            return true;
        }
        // Done, the result stays -1.
        transformBitmapColours(bitmap, *r, *t);
        return true;
    }
    case kPerlinNoise: perlinNoise(call, bitmap); return true;
    case kNoise: {
        const BitmapArguments a(call, argumentBits(0, 4));
        if (!a.has(0))
            return true;
        const uint32_t low = uint32_t(a.has(1) ? std::clamp(integerOf(call, a[1]), 0, 255) : 0);
        const int32_t asked = a.has(2) ? integerOf(call, a[2]) : 255;
        // The range never inverts: with low 100, a high of 50 becomes 100 and one of 400 becomes
        // 255. No lower clamp is needed, because a value that gets past the first test is at least
        // low, which is not negative.
        const uint32_t high = asked < int32_t(low) ? low : uint32_t(std::min(asked, 255));
        const uint32_t channels = a.has(3) ? uint32_t(integerOf(call, a[3])) : 7;
        const bool gray = a.has(4) && booleanOf(call, a[4]);
        const render::SRECT all = boundsOf(bitmap);
        bitmap.noise(all, integerOf(call, a[0]), low, high, channels, gray);
        bitmap.invalidate(all, true);
        call.result = heap.number(0);
        return true;
    }
    case kClone: clone(call, bitmap); return true;
    case kDispose:
        // The bounds are taken and the area invalidated while the bitmap still has its size;
        // dispose() has to come last. The result stays -1.
        bitmap.freeMipChain();
        bitmap.invalidate(boundsOf(bitmap), true);
        bitmap.dispose();
        return true;
    case kGenerateFilterRect: generateFilterRect(call, bitmap); return true;
    case kDraw: draw(call, bitmap); return true;
    case kHitTest: hitTest(call, bitmap); return true;
    case kCompare: compare(call, bitmap); return true;
    default: return false;
    }
}

void BitmapDataNatives::call(NativeCall& call)
{
    if (call.id == 0) {
        construct(call);
        return;
    }
    if (call.id == kLoadBitmap) {
        loadBitmap(call);
        return;
    }
    call.result = call.heap.number(-1);
    // The cast relies on the kind passed to nativePayloadOf: payloads stored under kBitmapDataKind
    // must be BitmapDataImpl objects.
    BitmapDataImpl* bitmap = call.thisObject ? static_cast<BitmapDataImpl*>(call.thisObject->nativePayloadOf(TV2Natives::kBitmapDataKind)) : nullptr;
    if (!bitmap || (!bitmap->hasPixels() && !bitmap->hasPendingImage()))
        return;
    // These methods work from the size or just drop the bitmap, so the image need not be resolved
    // for them. A method that reads or writes pixels must stay off this list.
    const bool keepsPending = call.id == kDispose || call.id == kGenerateFilterRect || call.id == kWidth
        || call.id == kHeight || call.id == kRectangle;
    if (!keepsPending) {
        bitmap->resolvePendingImage();
        // Resolving can fail to produce pixels; the call then ends with -1, and the methods below
        // can use the store without checking.
        if (!bitmap->hasPixels())
            return;
    }
    // The answer of callCopying is not needed: an id unknown to both leaves the -1 in place.
    if (!callOnOne(call, *bitmap))
        callCopying(call, *bitmap);
}

} // namespace coreplayer
