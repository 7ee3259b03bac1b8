// Class 900's geometry: points between a clip and the stage, hit tests,
// bounds in another clip's space, and drags.

#include "player/display/clipnatives/ClipNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/Units.h"
#include "player/display/runner/ScriptThread.h"

namespace coreplayer {

using legacy::NativeCall;
using legacy::Preconversion;
using legacy::PreconvertedArgs;
using legacy::ScriptAtom;

namespace {

// The subtree's stage box, edges included in the overlap tests.
render::SRECT stageBox(SObject* node)
{
    // The identity matrix gives bounds in the node's own space; the null target then maps them to
    // the stage.
    return SObject::mapRect(node->subtreeBounds(render::MATRIX(), true, SObject::kWithStrokes), node, nullptr);
}

bool overlaps(const render::SRECT& a, const render::SRECT& b)
{
    // Boxes that merely touch overlap: 0 to 100 and 100 to 200 meet because 100 <= 100. An empty
    // box overlaps nothing.
    return !a.isEmpty() && !b.isEmpty() && a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// A number member of a point object ("x" or "y"); none for anything else.
std::optional<double> numberMember(legacy::ScriptHeap& heap, legacy::ScriptObject* point, std::string_view name)
{
    const std::optional<ScriptAtom> value = TV2Natives::member(heap, point, name);
    // No conversion is tried, so a string "5" counts as no number.
    if (!value || !value->isNumber())
        return std::nullopt;
    return value->numberValue();
}

void setNumberMember(legacy::ScriptHeap& heap, legacy::ScriptObject* point, std::string_view name, double value)
{
    ScriptAtom v;
    v.setNumber(heap, value);
    point->setMemberByName(name, v);
}

} // namespace

void ClipNatives::mapPoint(NativeCall& call, SObject* node, bool toGlobal)
{
    if (!node || call.args.size() != 1)
        return;
    const ScriptAtom arg = legacy::preconvert(call.heap, call.args[0], Preconversion::Object);
    legacy::ScriptObject* point = arg.objectValue();
    if (!point)
        return;
    const std::optional<double> x = numberMember(call.heap, point, "x"), y = numberMember(call.heap, point, "y");
    // Both members are read before either is written, so a point lacking one of them is left
    // unchanged.
    if (!x || !y)
        return;
    TwipsPoint p(TV2Natives::toTwips(*x), TV2Natives::toTwips(*y));
    p = toGlobal ? node->localToGlobal(p) : node->globalToLocal(p);
    // The answer goes back into the caller's own point object, not into the result. Dividing by a
    // double keeps fractions: 210 twips become 10.5.
    setNumberMember(call.heap, point, "x", p.p.x / double(TV2Natives::kTwipsPerPixel));
    setNumberMember(call.heap, point, "y", p.p.y / double(TV2Natives::kTwipsPerPixel));
}

void ClipNatives::hitTest(NativeCall& call, ScriptThread& timeline)
{
    // Set first so that each early return below answers false.
    call.result.setBoolean(false);
    SObject* node = timeline.displayNode();
    if (!node || call.args.empty())
        return;
    // One argument names another clip and compares the two boxes; two or more give a point, with
    // an optional third asking for a test against the shapes.
    if (call.args.size() == 1) {
        const ScriptAtom path = legacy::preconvert(call.heap, call.args[0], Preconversion::String);
        SObject* other = TV2Natives::nodeOf(m_clips, path);
        if (other)
            call.result.setBoolean(overlaps(stageBox(node), stageBox(other)));
        return;
    }
    PreconvertedArgs<3> a(call, {Preconversion::Number, Preconversion::Number, Preconversion::None});
    TwipsPoint p(TV2Natives::toTwips(legacy::atomToNumber(a[0], call.heap.rules())),
        TV2Natives::toTwips(legacy::atomToNumber(a[1], call.heap.rules())));
    // The point is in the root clip's space.
    if (SObject* root = m_clips.rootClipNode(node))
        p = root->localToGlobal(p);
    if (a.has(2) && legacy::atomToBoolean(a[2], call.heap.rules())) {
        DisplayList* list = node->getDisplayList();
        if (!list)
            return;
        render::SPOINT device;
        // The shape test works in device space, so the stage point goes through the display list's
        // root matrix first. The box test further down uses the stage point as it is.
        render::MATRIX::transformPoint(list->rootState().matrix, p.p, device);
        SObject* hit = nullptr;
        node->hitTestShapes(hit, node->parentChainState(false), device, nullptr, false, false, nullptr);
        call.result.setBoolean(hit != nullptr);
        return;
    }
    const render::SRECT box = stageBox(node);
    // Edges count as inside: with a box from 0 to 200 twips, a point at 10 pixels is a hit.
    call.result.setBoolean(!box.isEmpty() && p.p.x >= box.xmin && p.p.x <= box.xmax && p.p.y >= box.ymin &&
                           p.p.y <= box.ymax);
}

void ClipNatives::bounds(NativeCall& call, ScriptThread& timeline, bool withStrokes)
{
    SObject* node = timeline.displayNode();
    if (!node)
        return;
    // Without an argument the bounds stay in the clip's own space and need no mapping. A target
    // that does not resolve returns before the result is set.
    SObject* space = node;
    if (!call.args.empty()) {
        const ScriptAtom path = legacy::preconvert(call.heap, call.args[0], Preconversion::String);
        space = TV2Natives::nodeOf(m_clips, path);
        if (!space)
            return;
    }
    render::SRECT r = node->subtreeBounds(render::MATRIX(), true, withStrokes ? SObject::kWithStrokes : SObject::kWithoutStrokes);
    if (space != node)
        r = SObject::mapRect(r, node, space);
    legacy::ScriptObject* out = call.heap.makeObject();
    // A double, so the divisions below keep fractions of a pixel: 30 twips give 1.5.
    const double twips = TV2Natives::kTwipsPerPixel;
    setNumberMember(call.heap, out, "xMin", r.xmin / twips);
    setNumberMember(call.heap, out, "xMax", r.xmax / twips);
    setNumberMember(call.heap, out, "yMin", r.ymin / twips);
    setNumberMember(call.heap, out, "yMax", r.ymax / twips);
    call.result.setObject(out);
}

void ClipNatives::startDrag(NativeCall& call, SObject* node)
{
    PointerInputHandler* input = m_clips.player().pointerInput();
    if (!node || !input)
        return;
    PreconvertedArgs<5> a(call, {Preconversion::None, Preconversion::Number, Preconversion::Number,
                                    Preconversion::Number, Preconversion::Number});
    const legacy::ConversionRules rules = call.heap.rules();
    const bool lockCenter = a.has(0) && legacy::atomToBoolean(a[0], rules);
    // The second argument alone decides whether the drag is limited; when it is missing or
    // undefined, the later ones are ignored.
    const bool constrained = a.has(1) && !a[1].value().isUndefined();
    double sides[4] = {};
    // Side i comes from argument i + 1, since argument 0 is the lock flag. Missing sides become 0:
    // (true, 10) gives 10, 0, 0, 0. The sides are passed on as whole numbers without conversion to
    // twips.
    for (size_t i = 0; constrained && i < 4; ++i)
        sides[i] = a.has(i + 1) ? double(legacy::atomToInt(a[i + 1], rules)) : 0.0;
    input->startDrag(node, lockCenter, constrained, sides[0], sides[1], sides[2], sides[3]);
}

} // namespace coreplayer
