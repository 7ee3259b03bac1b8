/*
 * Keeps a colour transform as eight doubles in a script object's native payload and serves the
 * calls made on it. Construction attaches the payload; every other call first looks it up on the
 * receiver and does nothing without it. Property ids are turned into payload slots by table, and
 * transformOf hands the same eight values to the renderer's type.
 */
#include "player/filters/legacyclasses/LegacyFilterClasses.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/clipnatives/TV2Natives.h"

#include <algorithm>
#include <array>
#include <optional>

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::ScriptAtom;

namespace {

// The payload's order.
enum Slot { RedMul, RedAdd, GreenMul, GreenAdd, BlueMul, BlueAdd, AlphaMul, AlphaAdd, kSlots };
using Values = std::array<double, kSlots>;

constexpr Values kIdentity = { 1, 0, 1, 0, 1, 0, 1, 0 };
// The slots of properties 101/102 to 115/116, in index order.
constexpr Slot kPropertySlots[] = { AlphaMul, RedMul, GreenMul, BlueMul, AlphaAdd, RedAdd, GreenAdd, BlueAdd };
// The constructor's eight arguments.
constexpr Slot kArgumentSlots[] = { RedMul, GreenMul, BlueMul, AlphaMul, RedAdd, GreenAdd, BlueAdd, AlphaAdd };
// This pair is handled apart from the table: (117 - 101) / 2 is 8, one past the last entry of
// kPropertySlots.
constexpr int32_t kRgbRead = 117, kRgbWrite = 118;

void freeValues(legacy::ScriptObject*, void* data) { delete static_cast<Values*>(data); }

Values* valuesOf(legacy::ScriptObject* object)
{
    // The kind check guards the cast; a null object or a payload of another kind gives null.
    return object ? static_cast<Values*>(object->nativePayloadOf(ColorTransformNatives::kKind)) : nullptr;
}

void construct(NativeCall& call)
{
    if (!call.isConstruct || !call.thisObject || !call.thisObject->isPlainObject())
        return;
    const legacy::ConversionRules rules = call.heap.rules();
    auto values = std::make_unique<Values>(kIdentity);
    // Eight or more arguments set all slots and the surplus is ignored. A single argument is
    // copied when it is itself a colour transform. Any other count, such as 3, leaves the
    // identity.
    if (call.args.size() >= 8) {
        std::array<ScriptAtom, 8> numbers;
        for (size_t i = 0; i < numbers.size(); ++i)
            numbers[i] = legacy::preconvert(call.heap, call.args[i], Preconversion::Number);
        for (size_t i = 0; i < numbers.size(); ++i)
            (*values)[kArgumentSlots[i]] = legacy::atomToNumberCoerced(numbers[i], rules);
    } else if (call.args.size() == 1) {
        if (const Values* other = valuesOf(call.args[0].objectValue()))
            *values = *other;
    }
    // Ownership passes to the script object, and freeValues deletes the same type that was
    // released here.
    call.thisObject->setNative(ColorTransformNatives::kKind, values.release());
    call.thisObject->setNativeDataDestructor(freeValues);
}

// Each channel's offset grows by its multiplier times the other's offset,
// then the multipliers multiply.
void concat(Values& v, const Values& other)
{
    // The offset must be updated first because it needs the old multiplier. Multiplier 0.5 and
    // offset 10 with another's 2 and 20 give offset 10 + 0.5 * 20 = 20 and multiplier 1; the
    // reverse order would give offset 30. Passing the same object twice works too: 2 and 10 become
    // 4 and 30.
    for (Slot mul : { AlphaMul, RedMul, GreenMul, BlueMul }) {
        // Relies on Slot placing each offset directly after its multiplier.
        const Slot add = Slot(mul + 1);
        v[add] += v[mul] * other[add];
        v[mul] *= other[mul];
    }
}

} // namespace

std::optional<render::ColorTransform> ColorTransformNatives::transformOf(const ScriptAtom& value)
{
    const Values* v = coreplayer::valuesOf(value.objectValue());
    if (!v)
        return std::nullopt;
    const Values& d = *v;
    return render::ColorTransform::fromDoubles(d[RedMul], d[GreenMul], d[BlueMul], d[AlphaMul], d[RedAdd], d[GreenAdd],
        d[BlueAdd], d[AlphaAdd]);
}

void ColorTransformNatives::call(NativeCall& call)
{
    // Construction comes before the payload lookup, since a new object has no payload yet.
    if (call.id == 0) {
        construct(call);
        return;
    }
    Values* v = coreplayer::valuesOf(call.thisObject);
    if (!v)
        return;
    legacy::ScriptHeap& heap = call.heap;
    if (call.id == 1) {
        if (const Values* other = call.args.empty() ? nullptr : coreplayer::valuesOf(call.args[0].objectValue()))
            concat(*v, *other);
        return;
    }
    if (call.id == kRgbRead) {
        // Offsets 0x12, 0x34 and 0x56 give 0x123456. They are not masked, so a value above 255
        // reaches the next channel: green 256 sets red's lowest bit.
        const int32_t rgb = int32_t(uint32_t(TV2Natives::truncated((*v)[RedAdd])) << 16
            | uint32_t(TV2Natives::truncated((*v)[GreenAdd])) << 8 | uint32_t(TV2Natives::truncated((*v)[BlueAdd])));
        call.result = heap.number(rgb);
        return;
    }
    const bool isWrite = call.id % 2 == 0;
    if (call.id < 101 || call.id > kRgbWrite)
        return;
    if (!isWrite) {
        // Id 103 gives index 1, the red multiplier. Id 117 has already returned, so the index
        // stops at 7.
        call.result = heap.number((*v)[kPropertySlots[(call.id - 101) / 2]]);
        return;
    }
    if (call.args.empty())
        return;
    const ScriptAtom value = legacy::preconvert(heap, call.args[0], Preconversion::Number);
    // Zero multipliers with byte offsets make the result a solid colour, whatever the input. The
    // alpha pair is left alone.
    if (call.id == kRgbWrite) {
        const int32_t rgb = legacy::atomToInt(value, heap.rules());
        (*v)[RedAdd] = (rgb >> 16) & 0xff;
        (*v)[GreenAdd] = (rgb >> 8) & 0xff;
        (*v)[BlueAdd] = rgb & 0xff;
        (*v)[RedMul] = (*v)[GreenMul] = (*v)[BlueMul] = 0;
        return;
    }
    (*v)[kPropertySlots[(call.id - 102) / 2]] = legacy::atomToNumberCoerced(value, heap.rules());
}

} // namespace coreplayer
