/*
 * Connects script calls on a legacy object to the text snapshot held in that object's native
 * payload. The constructor call finds the clip's display node, makes a snapshot and attaches it
 * together with a destructor. Later calls fetch the snapshot from the payload, convert the script
 * arguments and turn the result back into a script value. Text crosses between UTF-16 in the
 * snapshot and UTF-8 in the script heap.
 */
#include "player/display/text/LegacyTextSnapshot.h"

#include "base/Saturating.h"
#include "base/text/unicode/UnicodeConversion.h"
#include "base/vmpi/VMPIAlloc.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "gc/roots/GCRoot.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/text/TextSnapshot.h"

#include <cmath>
#include <string>

namespace coreplayer {

namespace {

std::string utf8(const std::u16string& units)
{
    std::u16string z = units;
    char* text = base::utf16ToUTF8Alloc(reinterpret_cast<const uint16_t*>(z.c_str()), false);
    // A null result becomes an empty string. The text is copied here because the allocated buffer
    // is freed on the next line.
    std::string out = text ? text : "";
    VMPI_free(text);
    return out;
}

std::u16string utf16(const std::string& text)
{
    uint16_t* units = base::utf8ToUTF16Alloc(text.c_str());
    std::u16string out;
    // Copying stops at the zero terminator, and a null buffer gives an empty string.
    for (const uint16_t* u = units; u && *u; ++u)
        out.push_back(char16_t(*u));
    VMPI_free(units);
    return out;
}

int32_t toInt(const legacy::ScriptAtom& v, const legacy::ConversionRules& rules)
{
    // The fraction is dropped toward zero before the cast, so 2.9 gives 2 and −2.9 gives −2.
    return base::saturatingCast<int32_t>(std::trunc(legacy::atomToNumberCoerced(v, rules)));
}

}

TextSnapshot* newLegacyTextSnapshot(CorePlayer* player, SObject* clip)
{
    return TextSnapshot::create(player, clip, TextSnapshot::Mode::Tv2, TextSnapshot::anchorFor(clip));
}

void appendRunInfo(LegacyObject* array, const std::vector<GlyphRunInfo>& runs)
{
    static const char* const kCorners[8] = { "corner0x", "corner0y", "corner1x", "corner1y",
                                             "corner2x", "corner2y", "corner3x", "corner3y" };
    legacy::ScriptHeap& heap = array->heap();
    for (const GlyphRunInfo& r : runs) {
        LegacyObject* o = heap.makeObject();
        o->setStringMemberByName("font", r.font);
        o->setNumberMemberByName("color", double(r.color));
        o->setNumberMemberByName("indexInRun", double(r.indexInRun));
        o->setNumberMemberByName("height", r.height);
        o->setNumberMemberByName("matrix_a", r.a);
        o->setNumberMemberByName("matrix_b", r.b);
        o->setNumberMemberByName("matrix_c", r.c);
        o->setNumberMemberByName("matrix_d", r.d);
        o->setNumberMemberByName("matrix_tx", r.tx);
        o->setNumberMemberByName("matrix_ty", r.ty);
        o->setBooleanMemberByName("selected", r.selected);
        if (r.hasCorners)
            for (int k = 0; k < 8; ++k)
                o->setNumberMemberByName(kCorners[k], r.corners[k]);
        // The length is read again for each record because the previous pass raised it. With a
        // length of 2 the object goes in under "2" and the length becomes 3. A negative or
        // non-finite length counts as 0.
        const double length = legacy::atomToNumberCoerced(array->getMember("length"));
        const int64_t index = std::isfinite(length) && length > 0 ? int64_t(length) : 0;
        array->setMemberByName(std::to_string(index), legacy::ScriptAtom::object(o));
        array->setNumberMemberByName("length", double(index + 1));
    }
}

legacy::ScriptAtom callLegacyTextSnapshot(legacy::ScriptHeap& heap, TextSnapshot& s, int32_t index,
                                          std::span<const legacy::ScriptAtom> args)
{
    using legacy::ScriptAtom;
    // The argument counts each method takes, lowest and highest.
    static constexpr int8_t kCounts[10][2] = {{-1, -1}, {0, 0}, {3, 3}, {2, 2}, {2, 3}, {0, 1}, {2, 3}, {3, 3}, {1, 1}, {2, 2}};
    // The index is tested first so that the count table is read only for rows 1 to 9. Method 4
    // with a single argument, for example, is below its minimum of 2 and gives undefined.
    if (index < 1 || index > 9 || int(args.size()) < kCounts[index][0] || int(args.size()) > kCounts[index][1])
        return ScriptAtom();
    const legacy::ConversionRules rules = heap.rules();
    auto arg = [&](size_t i) { return i < args.size() ? args[i] : ScriptAtom(); };
    auto integer = [&](size_t i) { return toInt(arg(i), rules); };
    // A flag or a distance left out is false or 0.
    auto flag = [&](size_t i) { return i < args.size() && legacy::atomToBoolean(args[i], rules); };
    auto number = [&](size_t i) { return i < args.size() ? legacy::atomToNumberCoerced(args[i], rules) : 0.0; };
    switch (index) {
    case 1:
        return heap.number(double(s.getCount()));
    case 2:
        // The script's end is exclusive and the snapshot's is inclusive: a script range of 0 to 5
        // selects characters 0 to 4.
        s.setSelected(integer(0), integer(1) - 1, flag(2));
        return ScriptAtom();
    case 3:
        return ScriptAtom::boolean(s.getSelected(integer(0), integer(1) - 1));
    case 4:
        return heap.string(utf8(s.getText(integer(0), integer(1) - 1, flag(2))));
    case 5:
        return heap.string(utf8(s.getSelectedText(flag(0))));
    case 6:
        return heap.number(double(s.hitTestTextNearPos(number(0), number(1), number(2))));
    case 7:
        return heap.number(double(s.findText(integer(0), utf16(legacy::atomToCString(arg(1), rules)), flag(2))));
    case 8: {
        const double n = number(0);
        // The remainder brings any finite number into a range that converts to 64 bits without
        // overflow. The mask then keeps the low 24 bits: −1 becomes 0xffffff, and 4294967551
        // becomes 255. NaN and the infinities give black.
        const uint32_t rgb = std::isfinite(n) ? uint32_t(int64_t(std::fmod(std::trunc(n), 4294967296.0))) & 0xffffff : 0;
        s.setSelectColor(0xff000000u | rgb);
        return ScriptAtom();
    }
    default: {
        std::vector<GlyphRunInfo> runs;
        // No run information (an empty range, a clip not found again): null.
        if (!s.getTextRunInfo(integer(0), integer(1), runs) || runs.empty())
            return ScriptAtom::null();
        LegacyObject* array = heap.makeArray();
        appendRunInfo(array, runs);
        return ScriptAtom::object(array);
    }
    }
}

namespace {

// The payload of a kind-26 object: the snapshot, kept from the collector
// while the object lives.
struct SnapshotPayload {
    // The root is given the address of the snapshot member, so the payload has to stay where it
    // was allocated. The snapshot member is declared before the root and is therefore set before
    // the root is made.
    explicit SnapshotPayload(KKgc::GC* gc, TextSnapshot* made) : snapshot(made), root(gc, &snapshot, sizeof snapshot) { }
    TextSnapshot* snapshot;
    KKgc::GCRoot root;
};

void releaseSnapshot(legacy::ScriptObject* object, void* data)
{
    auto* payload = static_cast<SnapshotPayload*>(data);
    // The snapshot is destroyed while the payload's root still exists; deleting the payload then
    // ends the root. Clearing the native data last leaves the object without a pointer to freed
    // memory.
    if (payload->snapshot)
        payload->snapshot->destroy();
    delete payload;
    object->setNativeData(nullptr);
}

} // namespace

TextSnapshot* TextSnapshotNatives::snapshotOf(const LegacyObject* object)
{
    auto* payload = object ? static_cast<SnapshotPayload*>(object->nativePayloadOf(kKind)) : nullptr;
    return payload ? payload->snapshot : nullptr;
}

void TextSnapshotNatives::call(legacy::NativeCall& call)
{
    LegacyObject* self = call.thisObject;
    if (call.id == 0) {
        if (!call.isConstruct || call.args.size() != 1 || !self || !self->isPlainObject() || !call.args[0].isMovieClip())
            return;
        // A value with no thread, or with one of another type, yields a null timeline. That null
        // carries through the next two lines, and the object is then left as it was.
        auto* timeline = dynamic_cast<ScriptThread*>(call.args[0].toScriptThread());
        SObject* clip = timeline ? timeline->displayNode() : nullptr;
        TextSnapshot* snapshot = clip ? newLegacyTextSnapshot(&m_player, clip) : nullptr;
        if (!snapshot)
            return;
        // The object's native data now owns the payload, and the destructor set on the next line
        // is what frees it.
        self->setNative(kKind, new SnapshotPayload(clip->collector(), snapshot));
        self->setNativeDataDestructor(&releaseSnapshot);
        return;
    }
    // A null object or one of another kind has no snapshot, so the call's result is left
    // untouched.
    if (TextSnapshot* snapshot = snapshotOf(self))
        call.result = callLegacyTextSnapshot(call.heap, *snapshot, call.id, call.args);
}

} // namespace coreplayer
