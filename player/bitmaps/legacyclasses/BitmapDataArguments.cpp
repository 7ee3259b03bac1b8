/*
 * Turns the raw arguments of legacy script calls into integers, rectangles, points, bitmaps and
 * timelines. BitmapArguments first collects and converts the values, and sourceTriple then builds
 * on the other readers to check the shared leading arguments of the copying methods.
 */
#include "player/bitmaps/legacyclasses/BitmapDataArguments.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/runner/ScriptThread.h"

#include <algorithm>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

BitmapArguments::BitmapArguments(const NativeCall& call, uint32_t numbers)
{
    // Arguments beyond the array's size are ignored, and slots past count keep their default
    // value. In the mask, bit i stands for argument i, so 0b110 converts the second and third.
    count = std::min(call.args.size(), values.size());
    for (size_t i = 0; i < count; ++i)
        values[i] = numbers & (1u << i) ? legacy::preconvert(call.heap, call.args[i], legacy::Preconversion::Number)
                                        : call.args[i];
}

int32_t integerOf(const NativeCall& call, const ScriptAtom& value) { return legacy::atomToInt(value, call.heap.rules()); }

bool booleanOf(const NativeCall& call, const ScriptAtom& value) { return legacy::atomToBoolean(value, call.heap.rules()); }

std::optional<render::SRECT> rectOf(NativeCall& call, const ScriptAtom& value)
{
    const std::optional<TV2Natives::Rect> r = TV2Natives::readRect(call.heap, value);
    if (!r)
        return std::nullopt;
    const int32_t x = TV2Natives::truncated(r->x), y = TV2Natives::truncated(r->y);
    // The far edges are truncated after adding: x 1.6 with width 1.6 gives 1 and 3, where
    // truncating each first would give 2.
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
    return render::SPOINT { integerOf(call, *x), integerOf(call, *y) };
}

BitmapDataImpl* bitmapArgument(LegacyClips* clips, const ScriptAtom& value)
{
    if (clips)
        return TV2Natives::bitmapOf(*clips, value);
    ScriptObject* o = value.objectValue();
    return o ? static_cast<BitmapDataImpl*>(o->nativePayloadOf(TV2Natives::kBitmapDataKind)) : nullptr;
}

ScriptThread* callTimeline(const NativeCall& call, LegacyClips* clips)
{
    // The timeline the call carries takes precedence over a lookup through the clips.
    if (call.movie)
        return static_cast<ScriptThread*>(call.movie);
    return clips ? TV2Natives::callingTimeline(*clips) : nullptr;
}

SourceTriple sourceTriple(NativeCall& call, LegacyClips* clips, const BitmapArguments& a)
{
    SourceTriple t;
    t.source = bitmapArgument(clips, a[0]);
    if (!t.source)
        return { nullptr, {}, {}, -2 };
    // A pending image must be resolved before the pixel check, or a bitmap still waiting for it
    // could be reported as -3.
    t.source->resolvePendingImage();
    if (!t.source->hasPixels())
        return { nullptr, {}, {}, -3 };
    const std::optional<render::SRECT> r = rectOf(call, a[1]);
    if (!r)
        return { nullptr, {}, {}, -4 };
    t.rect = *r;
    // Unlike the rectangle, an unreadable point is no error.
    t.point = pointOf(call, a[2]).value_or(render::SPOINT {});
    return t;
}

} // namespace coreplayer
