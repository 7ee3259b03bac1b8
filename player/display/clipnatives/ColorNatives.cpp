/*
 * Reads and changes a clip's colour transform for the four methods of the script colour object.
 * The call first turns its arguments into plain numbers, then finds the clip through the "target"
 * member and lets realmRefuses decide whether the calling code may reach it. All four methods work
 * on a local copy of the node's transform: the two that read return from inside the switch, while
 * the two that write leave it for the shared end, which stores the copy and marks the node.
 * Setting and reading the whole transform go through the same channel table.
 */
#include "player/display/clipnatives/ColorNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "render/raster/primitives/ColorTransform.h"

#include <optional>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;

namespace {

// A multiplier of 256 leaves a channel as it is and equals 100 percent in script.
constexpr int32_t kFullMultiplier = 256;
constexpr double kPercent = 100;

// The channels in table order: the multiplier and offset members and terms.
struct Channel {
    const char* multiplierName;
    const char* offsetName;
    int16_t render::ColorTransform::Terms::*multiplier;
    int16_t render::ColorTransform::Terms::*offset;
};
// The position in this table is also the first index of the members array in call, so both loops
// over it must keep the same order.
constexpr Channel kChannels[] = {
    {"ra", "rb", &render::ColorTransform::Terms::rMul, &render::ColorTransform::Terms::rAdd},
    {"ga", "gb", &render::ColorTransform::Terms::gMul, &render::ColorTransform::Terms::gAdd},
    {"ba", "bb", &render::ColorTransform::Terms::bMul, &render::ColorTransform::Terms::bAdd},
    {"aa", "ab", &render::ColorTransform::Terms::aMul, &render::ColorTransform::Terms::aAdd},
};

// A clip of the version-independent realm answers no other context's code
// (code of no context may still reach it). A movie's context is read only
// when it is a legacy movie's (a VM movie's is a key of the VM's own) and
// another context's code calls.
bool realmRefuses(CorePlayer& player, const SObject* node)
{
    const ScriptThread* timeline = LegacyClips::timelineOf(node);
    const ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
    if (!movie || movie->securityContextRunsVm())
        return false;
    const SecurityContext* current = securityOf(player).currentSecurityContext();
    const void* owner = movie->movieSecurityContext();
    // Code without a context, a movie without one, and code of the movie's own context are all let
    // through; only a foreign context goes on to the realm test.
    if (!current || !owner || owner == current)
        return false;
    // The owner is an untyped pointer. This cast holds only because movies whose context belongs
    // to the VM have already returned above.
    return static_cast<const SecurityContext*>(owner)->isVersionIndependentRealm();
}

} // namespace

void ColorNatives::call(legacy::NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    if (call.id < 0 || call.id > 3 || !call.thisObject)
        return;
    const legacy::ConversionRules rules = heap.rules();
    // The arguments are read before the target: a number, or the listed
    // members of an object as numbers.
    double rgb = 0;
    // Per channel, slot 0 is the multiplier and slot 1 the offset. An empty slot means that the
    // member was absent and its term must stay unchanged, which a plain 0 could not express.
    std::optional<double> members[std::size(kChannels)][2];
    if (call.id == 0 || call.id == 1) {
        if (call.args.empty())
            return;
        if (call.id == 0) {
            rgb = legacy::atomToNumberCoerced(call.args[0], rules);
        } else {
            ScriptObject* given = legacy::atomToObject(heap, call.args[0], rules);
            if (!given)
                return;
            for (size_t c = 0; c < std::size(kChannels); ++c) {
                const char* names[2] = {kChannels[c].multiplierName, kChannels[c].offsetName};
                for (int k = 0; k < 2; ++k) {
                    if (const std::optional<ScriptAtom> v = TV2Natives::member(heap, given, names[k]))
                        members[c][k] = legacy::atomToNumberCoerced(*v, rules);
                }
            }
        }
    }
    const std::optional<ScriptAtom> target = TV2Natives::member(heap, call.thisObject, "target");
    if (!target || target->value().isUndefined())
        return;
    SObject* node = TV2Natives::nodeOf(m_clips, *target);
    if (!node || realmRefuses(m_clips.player(), node))
        return;
    render::ColorTransform ct = node->aux().colorTransform;
    render::ColorTransform::Terms& t = ct.terms;
    switch (call.id) {
    case 0: {
        // The number wraps modulo 2^32 and the bits above the lowest 24 are dropped: 0xFF8000
        // gives offsets 255, 128 and 0, and -1 gives 255 three times.
        const int32_t c = legacy::toInt32Modular(rgb);
        t.rMul = t.gMul = t.bMul = 0;
        t.rAdd = int16_t((c >> 16) & 255);
        t.gAdd = int16_t((c >> 8) & 255);
        t.bAdd = int16_t(c & 255);
        break;
    }
    case 1:
        for (size_t c = 0; c < std::size(kChannels); ++c) {
            // 50 percent becomes 128. 33 percent is 84.48, cut to 84, and reads back as 32.8125,
            // so a value may not survive the round trip exactly.
            if (members[c][0])
                t.*kChannels[c].multiplier = int16_t(TV2Natives::truncated(*members[c][0] * kFullMultiplier / kPercent));
            if (members[c][1])
                t.*kChannels[c].offset = int16_t(legacy::toInt32Modular(*members[c][1]));
        }
        break;
    case 2: {
        // Only the offsets count, not the multipliers: 255, 128 and 0 give 16744448, which is
        // 0xFF8000.
        const int32_t value = int32_t(t.rAdd) << 16 | int32_t(t.gAdd) << 8 | int32_t(t.bAdd);
        call.result.setNumber(heap, value);
        return;
    }
    case 3: {
        ScriptAtom made = TV2Natives::construct(heap, "Object", {});
        // If constructing "Object" yields no object, a bare one from the heap takes its place, so
        // the caller still gets the eight members.
        ScriptObject* out = made.objectValue();
        if (!out) {
            out = heap.makeObject();
            made = ScriptAtom::object(out);
        }
        for (const Channel& channel : kChannels) {
            ScriptAtom v;
            v.setNumber(heap, double(t.*channel.multiplier) * kPercent / kFullMultiplier);
            out->setMemberByName(channel.multiplierName, v);
            v.setNumber(heap, t.*channel.offset);
            out->setMemberByName(channel.offsetName, v);
        }
        call.result = made;
        return;
    }
    }
    // The terms were edited directly, so the kind is brought up to date on the copy before the
    // node receives it.
    render::ColorTransform::updateKind(ct);
    node->setColorTransform(ct);
    node->modify(SObject::kChanged);
    node->setFlags(SObject::kScriptMoved);
}

} // namespace coreplayer
