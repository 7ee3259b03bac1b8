// The legacy BitmapData's copying methods: each reads a source bitmap, a
// source rectangle and a destination point first, then writes the source
// rectangle's area at that point.

#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapFilterHost.h"
#include "player/bitmaps/engine/BitmapPixelAccess.h"
#include "player/bitmaps/engine/BitmapRegionOps.h"
#include "player/bitmaps/legacyclasses/BitmapDataArguments.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/clipnatives/LegacyFilterObjects.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelMaps.h"

#include <algorithm>
#include <array>
#include <string>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// These ids share one number space with the enum in BitmapDataNatives.cpp. callOnOne sees a call
// first, so a number reused there would never reach the methods here.
enum Method : int32_t {
    kCopyPixels = 4, kApplyFilter = 5, kThreshold = 7, kPixelDissolve = 9, kPaletteMap = 17, kMerge = 18, kCopyChannel = 20,
};
// The index of an entry is the code handed to render::threshold, so the order must match what that
// function expects: ">" is 1 and ">=" is 5.
constexpr const char* kOperations[] = { "<", ">", "==", "!=", "<=", ">=" };
// From this version a threshold colour is premultiplied by its own alpha.
constexpr int32_t kLastStraightThresholdVersion = 8;
constexpr int32_t kFullMultiplier = 256;

// The fewest arguments each method reads.
size_t leastArguments(int32_t method)
{
    // callCopying checks this count before it dispatches, which is why the methods can read these
    // arguments without asking has(). Merge needs 6, so its multipliers at 3, 4 and 5 are present
    // and the one at 6 is optional. The default covers copyPixels and paletteMap, which need just
    // the source, rectangle and point.
    switch (method) {
    case kApplyFilter: return 4;
    case kThreshold: return 5;
    case kPixelDissolve: return 5;
    case kMerge: return 6;
    case kCopyChannel: return 5;
    default: return 3;
    }
}

} // namespace

void BitmapDataNatives::copyPixels(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, 0);
    const SourceTriple t = sourceTriple(call, m_clips, a);
    if (t.error) {
        call.result = call.heap.number(t.error);
        return;
    }
    render::LockablePixelStore* alpha = nullptr;
    render::SPOINT alphaAt;
    // The mask at 3 counts only when its point at 4 is present too; a call with four arguments
    // copies without a mask.
    if (a.has(4)) {
        BitmapDataImpl* mask = bitmapArgument(m_clips, a[3]);
        if (mask)
            mask->resolvePendingImage();
        render::LockablePixelStore* store = mask ? mask->store() : nullptr;
        // A mask that has no store, is empty or is not in ARGB format is no error: alpha stays
        // null and the copy goes on without it, still answering 0.
        if (store && store->width() >= 1 && store->height() >= 1 && store->format() == render::kStoreArgb) {
            alpha = store;
            alphaAt = pointOf(call, a[4]).value_or(render::SPOINT {});
        }
    }
    const bool mergeAlpha = a.has(5) && booleanOf(call, a[5]);
    // The mask and its point go in together or both as null.
    copyBitmapPixels(bitmap, *t.source, t.rect, t.point, alpha, alpha ? &alphaAt : nullptr, mergeAlpha);
    call.result = call.heap.number(0);
}

void BitmapDataNatives::threshold(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, argumentBits(4, 8));
    const SourceTriple t = sourceTriple(call, m_clips, a);
    if (t.error) {
        call.result = call.heap.number(t.error);
        return;
    }
    const std::string operation = legacy::atomToCString(a[3], call.heap.rules());
    int32_t code = 0;
    // An operation that matches no entry leaves the code at 0, so it behaves as "<".
    for (int32_t i = 0; i < 6; ++i)
        if (operation == kOperations[i]) {
            code = i;
            break;
        }
    // The signed integer is reinterpreted bit for bit, so a script's -1 becomes 0xffffffff and
    // -16777216 becomes 0xff000000.
    const uint32_t value = uint32_t(integerOf(call, a[4]));
    uint32_t colour = a.has(5) ? uint32_t(integerOf(call, a[5])) : 0;
    if (call.heap.contentVersion() > kLastStraightThresholdVersion)
        colour = premultiplyColour(colour);
    // Without a mask argument all 32 bits take part in the comparison.
    const uint32_t mask = a.has(6) ? uint32_t(integerOf(call, a[6])) : 0xffffffffu;
    const bool copySource = a.has(7) && booleanOf(call, a[7]);
    // Source comes before destination here and in render::paletteMap, but render::merge and
    // render::copyChannel take the destination first. Both are stores, so a swapped pair would
    // still compile.
    const uint32_t changed = render::threshold(*t.source->store(), *bitmap.store(), t.rect, t.point, value, colour, mask,
        code, copySource);
    bitmap.invalidate(copiedArea(bitmap, t.rect, t.point), true);
    call.result = call.heap.number(changed);
}

void BitmapDataNatives::paletteMap(NativeCall& call, BitmapDataImpl& bitmap)
{
    const BitmapArguments a(call, 0);
    const SourceTriple t = sourceTriple(call, m_clips, a);
    if (t.error) {
        call.result = call.heap.number(t.error);
        return;
    }
    // One block holds four tables of 256 entries, table c starting at c * 256. It starts at zero,
    // so an array of length 10 sets entries 0 to 9 and leaves 10 to 255 at 0.
    std::array<uint32_t, 4 * 256> tables {};
    const uint32_t* used[4] = {};
    for (size_t c = 0; c < 4; ++c) {
        // An argument that is absent or not an object leaves its pointer in used null, which
        // differs from passing a table of zeros.
        ScriptObject* array = a.has(3 + c) ? a[3 + c].objectValue() : nullptr;
        if (!array)
            continue;
        uint32_t* table = tables.data() + c * 256;
        used[c] = table;
        const std::optional<ScriptAtom> length = TV2Natives::member(call.heap, array, "length");
        // The clamp keeps writes inside this channel's table: a length of 1000 reads 256 elements,
        // a negative or missing one reads none.
        const int32_t n = std::clamp(length ? integerOf(call, *length) : 0, 0, 256);
        for (int32_t i = 0; i < n; ++i)
            if (const std::optional<ScriptAtom> e = TV2Natives::member(call.heap, array, std::to_string(i)))
                table[i] = uint32_t(integerOf(call, *e));
    }
    render::paletteMap(*t.source->store(), *bitmap.store(), t.rect, t.point, used[0], used[1], used[2], used[3]);
    // Nothing sets the result on success, so the script receives the -1 that call() stored
    // beforehand.
    bitmap.invalidate(copiedArea(bitmap, t.rect, t.point), true);
}

bool BitmapDataNatives::callCopying(NativeCall& call, BitmapDataImpl& bitmap)
{
    // Foreign ids are turned away before the argument count is looked at, so false means "not
    // mine" and never "too few arguments".
    switch (call.id) {
    case kCopyPixels:
    case kApplyFilter:
    case kThreshold:
    case kPixelDissolve:
    case kPaletteMap:
    case kMerge:
    case kCopyChannel: break;
    default: return false;
    }
    // Too few arguments still counts as handled; the result keeps its -1.
    if (call.args.size() < leastArguments(call.id))
        return true;
    switch (call.id) {
    case kCopyPixels: copyPixels(call, bitmap); return true;
    case kThreshold: threshold(call, bitmap); return true;
    case kPaletteMap: paletteMap(call, bitmap); return true;
    default: break;
    }
    legacy::ScriptHeap& heap = call.heap;
    const BitmapArguments a(call, call.id == kApplyFilter ? 0 : argumentBits(3, 7));
    const SourceTriple t = sourceTriple(call, m_clips, a);
    if (t.error) {
        call.result = heap.number(t.error);
        return true;
    }
    switch (call.id) {
    case kApplyFilter: {
        // An object that yields no filter effect answers -5, while a filter that was found but
        // could not be applied answers -6.
        render::FilterEffect* effect = filterEffectOf(a[3].objectValue());
        if (!effect) {
            call.result = heap.number(-5);
            return true;
        }
        const FilterApplied done = applyFilterBetween(bitmap, *t.source, t.rect, t.point, *effect);
        call.result = heap.number(done == FilterApplied::Done ? 0 : -6);
        return true;
    }
    case kPixelDissolve: {
        const uint32_t fill = a.has(5) ? uint32_t(integerOf(call, a[5])) : 0;
        call.result = heap.number(dissolveBitmap(bitmap, *t.source, t.rect, t.point, integerOf(call, a[3]),
            integerOf(call, a[4]), fill));
        return true;
    }
    case kMerge: {
        // An omitted multiplier means full strength, 256. Given ones are clamped to 0 to 256, so
        // 300 becomes 256 and -5 becomes 0 before the cast to unsigned, where -5 would otherwise
        // turn huge.
        auto multiplier = [&](size_t i) {
            return uint32_t(a.has(i) ? std::clamp(integerOf(call, a[i]), 0, kFullMultiplier) : kFullMultiplier);
        };
        render::merge(*bitmap.store(), *t.source->store(), t.rect, t.point, multiplier(3), multiplier(4), multiplier(5),
            multiplier(6));
        break;
    }
    // Only kCopyChannel can arrive here, because the switches above have taken or rejected the
    // other ids. An id added to the first switch needs its own case, or it would run as a channel
    // copy.
    default:
        render::copyChannel(*bitmap.store(), *t.source->store(), t.rect, t.point, uint32_t(integerOf(call, a[3])),
            uint32_t(integerOf(call, a[4])));
        break;
    }
    // Done, the result stays -1.
    bitmap.invalidate(copiedArea(bitmap, t.rect, t.point), true);
    return true;
}

} // namespace coreplayer
