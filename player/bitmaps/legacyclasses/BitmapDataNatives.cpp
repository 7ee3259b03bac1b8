#include "player/bitmaps/legacyclasses/BitmapDataNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapPixelAccess.h"
#include "player/core/services/BitmapLimits.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelMaps.h"
#include "render/bitmaps/pixelops/StoreFill.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

enum Method : int32_t {
    kGetPixel = 1, kSetPixel = 2, kFillRect = 3, kCopyPixels = 4, kThreshold = 7, kGetPixel32 = 10, kSetPixel32 = 11,
    kPerlinNoise = 14, kNoise = 19, kClone = 21, kDispose = 22, kGenerateFilterRect = 23, kWidth = 100, kHeight = 102,
    kRectangle = 104, kTransparent = 106,
};
constexpr uint8_t kKind = TV2Natives::kBitmapDataKind;
constexpr int32_t kMaxOctaves = 30;
constexpr const char* kOperations[] = { "<", ">", "==", "!=", "<=", ">=" };
// From this version a threshold colour is premultiplied by its own alpha.
constexpr int32_t kLastStraightThresholdVersion = 8;

void releaseBitmap(ScriptObject*, void* data) { static_cast<BitmapDataImpl*>(data)->release(nullptr); }

BitmapDataImpl* bitmapOf(const ScriptAtom& value)
{
    ScriptObject* o = value.objectValue();
    return o ? static_cast<BitmapDataImpl*>(o->nativePayloadOf(kKind)) : nullptr;
}

void adopt(ScriptObject* object, BitmapDataImpl* bitmap)
{
    object->setNative(kKind, bitmap);
    object->setNativeDataDestructor(releaseBitmap);
}

// The call's first arguments converted to numbers (the others as given),
// on the machine stack.
struct Arguments {
    Arguments(const NativeCall& call, size_t numbers)
    {
        count = std::min(call.args.size(), values.size());
        for (size_t i = 0; i < count; ++i)
            values[i] = i < numbers ? legacy::preconvert(call.heap, call.args[i], Preconversion::Number) : call.args[i];
    }
    bool has(size_t i) const { return i < count; }
    std::array<ScriptAtom, 10> values {};
    size_t count;
};

int32_t integer(const NativeCall& call, const ScriptAtom& v) { return legacy::atomToInt(v, call.heap.rules()); }

std::optional<render::SRECT> rectOf(NativeCall& call, const ScriptAtom& value)
{
    const std::optional<TV2Natives::Rect> r = TV2Natives::readRect(call.heap, value);
    if (!r)
        return std::nullopt;
    const int32_t x = TV2Natives::truncated(r->x), y = TV2Natives::truncated(r->y);
    return render::SRECT { x, TV2Natives::truncated(r->x + r->width), y, TV2Natives::truncated(r->y + r->height) };
}

std::optional<render::SPOINT> pointOf(NativeCall& call, const ScriptAtom& value)
{
    ScriptObject* o = value.objectValue();
    if (!o)
        return std::nullopt;
    const std::optional<ScriptAtom> x = TV2Natives::member(call.heap, o, "x"), y = TV2Natives::member(call.heap, o, "y");
    if (!x || !y)
        return std::nullopt;
    return render::SPOINT { integer(call, *x), integer(call, *y) };
}

render::SRECT wholeOf(const BitmapDataImpl& bitmap) { return render::SRECT { 0, bitmap.getWidth(), 0, bitmap.getHeight() }; }

// The source rectangle's size at the destination point, within the bitmap.
render::SRECT destinationArea(const BitmapDataImpl& bitmap, const render::SRECT& s, render::SPOINT d)
{
    if (s.isEmpty())
        return {};
    auto end = [](int32_t from, int32_t size) { return int32_t(std::min<int64_t>(int64_t(from) + size, INT32_MAX)); };
    render::SRECT r { d.x, end(d.x, s.xmax - s.xmin), d.y, end(d.y, s.ymax - s.ymin) };
    render::SRECT::intersect(r, r, wholeOf(bitmap));
    return r;
}

// The first three arguments of the copying methods: the source bitmap with
// pixels, the source rectangle and the destination point ((0, 0) when it
// does not read). The error code when they do not read.
struct SourceTriple {
    BitmapDataImpl* source = nullptr;
    render::SRECT rect;
    render::SPOINT point;
    int32_t error = 0;
};

SourceTriple sourceTriple(NativeCall& call, const Arguments& a)
{
    SourceTriple t;
    t.source = bitmapOf(a.values[0]);
    if (!t.source)
        return { nullptr, {}, {}, -2 };
    t.source->resolvePendingImage();
    if (!t.source->hasPixels())
        return { nullptr, {}, {}, -3 };
    const std::optional<render::SRECT> r = rectOf(call, a.values[1]);
    if (!r)
        return { nullptr, {}, {}, -4 };
    t.rect = *r;
    t.point = pointOf(call, a.values[2]).value_or(render::SPOINT {});
    return t;
}

} // namespace

void BitmapDataNatives::construct(NativeCall& call)
{
    if (!call.isConstruct || !call.thisObject || call.args.size() < 2) {
        call.thisObject = nullptr;
        return;
    }
    if (!call.thisObject->isPlainObject())
        return;
    const Arguments a(call, call.args.size() >= 4 ? 4 : 2);
    const int32_t width = integer(call, a.values[0]), height = integer(call, a.values[1]);
    const bool transparent = a.has(2) ? legacy::atomToBoolean(a.values[2], call.heap.rules()) : true;
    const uint32_t fill = a.has(3) ? uint32_t(integer(call, a.values[3])) : 0xffffffffu;
    const BitmapOwner owner { m_player, &call.heap.collector(), call.heap.contentVersion() };
    // The size rule of the running code's version (the player's own
    // check, inside, is by its root movie's).
    BitmapDataImpl* bitmap = BitmapDataImpl::createSized(owner, width, height, transparent, fill, true);
    if (!bitmap->hasPixels() || !bitmapSizeValidForVersion(call.heap.contentVersion(), width, height)) {
        bitmap->release(nullptr);
        call.thisObject = nullptr;
        return;
    }
    bitmap->setAccounted(true);
    bitmap->updateMemoryAccounting();
    adopt(call.thisObject, bitmap);
}

void BitmapDataNatives::copyPixels(NativeCall& call, BitmapDataImpl& bitmap)
{
    const Arguments a(call, 0);
    if (!a.has(2))
        return;
    const SourceTriple t = sourceTriple(call, a);
    if (t.error) {
        call.result = call.heap.number(t.error);
        return;
    }
    render::LockablePixelStore* alpha = nullptr;
    render::SPOINT alphaAt;
    if (a.has(4)) {
        BitmapDataImpl* mask = bitmapOf(a.values[3]);
        if (mask)
            mask->resolvePendingImage();
        render::LockablePixelStore* store = mask ? mask->store() : nullptr;
        if (store && store->width() >= 1 && store->height() >= 1 && store->format() == render::kStoreArgb) {
            alpha = store;
            alphaAt = pointOf(call, a.values[4]).value_or(render::SPOINT {});
        }
    }
    const bool mergeAlpha = a.has(5) && legacy::atomToBoolean(a.values[5], call.heap.rules());
    copyBitmapPixels(bitmap, *t.source, t.rect, t.point, alpha, alpha ? &alphaAt : nullptr, mergeAlpha);
    call.result = call.heap.number(0);
}

void BitmapDataNatives::threshold(NativeCall& call, BitmapDataImpl& bitmap)
{
    const Arguments a(call, 0);
    if (!a.has(4))
        return;
    const SourceTriple t = sourceTriple(call, a);
    if (t.error) {
        call.result = call.heap.number(t.error);
        return;
    }
    const std::string operation = legacy::atomToCString(a.values[3], call.heap.rules());
    int32_t code = 0;
    for (int32_t i = 0; i < 6; ++i)
        if (operation == kOperations[i]) {
            code = i;
            break;
        }
    const uint32_t value = uint32_t(integer(call, a.values[4]));
    uint32_t colour = a.has(5) ? uint32_t(integer(call, a.values[5])) : 0;
    if (call.heap.contentVersion() > kLastStraightThresholdVersion)
        colour = premultiplyColour(colour);
    const uint32_t mask = a.has(6) ? uint32_t(integer(call, a.values[6])) : 0xffffffffu;
    const bool copySource = a.has(7) && legacy::atomToBoolean(a.values[7], call.heap.rules());
    const uint32_t changed = render::threshold(*t.source->store(), *bitmap.store(), t.rect, t.point, value, colour, mask,
        code, copySource);
    bitmap.invalidate(destinationArea(bitmap, t.rect, t.point), true);
    call.result = call.heap.number(changed);
}

void BitmapDataNatives::perlinNoise(NativeCall& call, BitmapDataImpl& bitmap)
{
    const Arguments a(call, 4);
    if (!a.has(5))
        return;
    const legacy::ConversionRules rules = call.heap.rules();
    const int32_t octaves = std::clamp(integer(call, a.values[2]), 0, kMaxOctaves);
    std::vector<double> offsetsX(size_t(octaves) + 1, 0.0), offsetsY(size_t(octaves) + 1, 0.0);
    if (ScriptObject* offsets = a.has(8) ? a.values[8].objectValue() : nullptr) {
        const std::optional<ScriptAtom> x = TV2Natives::member(call.heap, offsets, "x");
        const std::optional<ScriptAtom> y = TV2Natives::member(call.heap, offsets, "y");
        if (x && y) {
            std::fill(offsetsX.begin(), offsetsX.end(), legacy::atomToNumber(*x, rules));
            std::fill(offsetsY.begin(), offsetsY.end(), legacy::atomToNumber(*y, rules));
        } else {
            const std::optional<ScriptAtom> length = TV2Natives::member(call.heap, offsets, "length");
            const int32_t n = std::min(length ? integer(call, *length) : 0, octaves);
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
    const render::SRECT all = wholeOf(bitmap);
    const uint32_t channels = a.has(6) ? uint32_t(integer(call, a.values[6])) : 7;
    const bool gray = a.has(7) && legacy::atomToBoolean(a.values[7], rules);
    if (!bitmap.perlinNoise(all, legacy::atomToNumber(a.values[0], rules), legacy::atomToNumber(a.values[1], rules), octaves,
            integer(call, a.values[3]), legacy::atomToBoolean(a.values[4], rules), legacy::atomToBoolean(a.values[5], rules),
            channels, gray, offsetsX.data(), offsetsY.data()))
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
    ScriptObject* object = call.heap.makeObject();
    call.result = ScriptAtom::object(object);
    if (std::optional<ScriptAtom> proto = TV2Natives::member(call.heap, call.thisObject, "__proto__"))
        object->setMemberByName("__proto__", *proto);
    copy->setAccounted(true);
    copy->updateMemoryAccounting();
    adopt(object, copy);
}

void BitmapDataNatives::call(NativeCall& call)
{
    if (call.id == 0) {
        construct(call);
        return;
    }
    legacy::ScriptHeap& heap = call.heap;
    call.result = heap.number(-1);
    BitmapDataImpl* bitmap = call.thisObject ? static_cast<BitmapDataImpl*>(call.thisObject->nativePayloadOf(kKind)) : nullptr;
    if (!bitmap || (!bitmap->hasPixels() && !bitmap->hasPendingImage()))
        return;
    const bool keepsPending = call.id == kDispose || call.id == kGenerateFilterRect || call.id == kWidth
        || call.id == kHeight || call.id == kRectangle;
    if (!keepsPending) {
        bitmap->resolvePendingImage();
        if (!bitmap->hasPixels())
            return;
    }
    switch (call.id) {
    case kWidth: call.result = heap.number(bitmap->getWidth()); return;
    case kHeight: call.result = heap.number(bitmap->getHeight()); return;
    case kRectangle: call.result = TV2Natives::newRectangle(heap, 0, 0, bitmap->getWidth(), bitmap->getHeight()); return;
    case kTransparent: call.result.setBoolean(bitmap->transparent()); return;
    case kGetPixel:
    case kGetPixel32: {
        const Arguments a(call, 2);
        if (!a.has(1))
            return;
        const uint32_t p = readPixel32(*bitmap, integer(call, a.values[0]), integer(call, a.values[1]));
        call.result = heap.number(call.id == kGetPixel ? double(p & 0xffffffu) : double(int32_t(p)));
        return;
    }
    case kSetPixel:
    case kSetPixel32: {
        const Arguments a(call, 3);
        if (!a.has(2))
            return;
        const int32_t x = integer(call, a.values[0]), y = integer(call, a.values[1]);
        const uint32_t colour = uint32_t(integer(call, a.values[2]));
        if (call.id == kSetPixel ? writePixel(*bitmap, x, y, colour) : writePixel32(*bitmap, x, y, colour))
            pixelChanged(*bitmap, x, y);
        call.result = heap.number(0);
        return;
    }
    case kFillRect: {
        const Arguments a(call, 0);
        if (!a.has(1))
            return;
        const std::optional<render::SRECT> r = rectOf(call, a.values[0]);
        if (!r)
            return;
        const uint32_t colour = uint32_t(integer(call, legacy::preconvert(heap, a.values[1], Preconversion::Number)));
        render::fillRect(*bitmap->store(), *r, bitmap->transparent() ? premultiplyColour(colour) : colour | 0xff000000u);
        bitmap->invalidate(*r, true);
        call.result = heap.number(0);
        return;
    }
    case kCopyPixels: copyPixels(call, *bitmap); return;
    case kThreshold: threshold(call, *bitmap); return;
    case kPerlinNoise: perlinNoise(call, *bitmap); return;
    case kNoise: {
        const Arguments a(call, 4);
        if (!a.has(0))
            return;
        const uint32_t low = uint32_t(a.has(1) ? std::clamp(integer(call, a.values[1]), 0, 255) : 0);
        const int32_t asked = a.has(2) ? integer(call, a.values[2]) : 255;
        const uint32_t high = asked < int32_t(low) ? low : uint32_t(std::min(asked, 255));
        const uint32_t channels = a.has(3) ? uint32_t(integer(call, a.values[3])) : 7;
        const bool gray = a.has(4) && legacy::atomToBoolean(a.values[4], heap.rules());
        const render::SRECT all = wholeOf(*bitmap);
        bitmap->noise(all, integer(call, a.values[0]), low, high, channels, gray);
        bitmap->invalidate(all, true);
        call.result = heap.number(0);
        return;
    }
    case kClone: clone(call, *bitmap); return;
    case kDispose:
        bitmap->freeMipChain();
        bitmap->invalidate(wholeOf(*bitmap), true);
        bitmap->dispose();
        return;
    default: return;
    }
}

} // namespace coreplayer
