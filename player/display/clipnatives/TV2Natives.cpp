#include "player/display/clipnatives/TV2Natives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/actions/ActionContext.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptHeap;
using legacy::ScriptObject;

namespace {

constexpr std::array<const char*, TV2Natives::kBlendModeCount> kBlendModeNames = {"opaque", "normal", "layer",
    "multiply", "screen", "lighten", "darken", "difference", "add", "subtract", "invert", "alpha", "erase", "overlay",
    "hardlight"};
constexpr int32_t kNormalBlend = 1;
constexpr int32_t kLastNamedBlend = 15;

void report(const ScriptHeap& heap, std::string_view message)
{
    const legacy::ConversionRules rules = heap.rules();
    if (rules.report)
        rules.report(message);
    else
        std::fwrite(message.data(), 1, message.size(), stderr);
}

ScriptAtom number(ScriptHeap& heap, double value)
{
    ScriptAtom atom;
    atom.setNumber(heap, value);
    return atom;
}

} // namespace

std::optional<ScriptAtom> TV2Natives::member(ScriptHeap& heap, ScriptObject* object, std::string_view name)
{
    ScriptAtom key, out;
    key.setName(heap, name);
    if (!object->lookupMember(key, out))
        return std::nullopt;
    return out.value();
}

int32_t TV2Natives::truncated(double value)
{
    const double whole = std::trunc(value);
    if (std::isnan(whole))
        return 0;
    if (whole <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (whole >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(whole);
}

int32_t TV2Natives::runningVersion(const ScriptHeap& heap, const ScriptThread& timeline)
{
    const int32_t running = heap.contentVersion();
    return running > 0 ? running : timeline.movieVersion();
}

ScriptObject* TV2Natives::globalAt(ScriptHeap& heap, std::string_view path)
{
    ScriptObject* at = heap.global();
    while (at && !path.empty()) {
        const size_t dot = path.find('.');
        const std::optional<ScriptAtom> next = member(heap, at, path.substr(0, dot));
        at = next ? next->objectValue() : nullptr;
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return at;
}

ScriptAtom TV2Natives::construct(ScriptHeap& heap, std::string_view path, std::span<const ScriptAtom> args)
{
    ScriptObject* at = globalAt(heap, path);
    ScriptAtom result;
    if (!at)
        return result;
    if (ScriptObject* made = legacy::constructWith(at, heap.makeObject(), args))
        result.setObject(made);
    return result;
}

ScriptAtom TV2Natives::newRectangle(ScriptHeap& heap, double x, double y, double width, double height)
{
    const ScriptAtom args[] = {number(heap, x), number(heap, y), number(heap, width), number(heap, height)};
    return construct(heap, "zolvo.geom.Rectangle", args);
}

ScriptAtom TV2Natives::newPoint(ScriptHeap& heap, double x, double y)
{
    const ScriptAtom args[] = {number(heap, x), number(heap, y)};
    return construct(heap, "zolvo.geom.Point", args);
}

ScriptAtom TV2Natives::newMatrix(ScriptHeap& heap, const render::MATRIX& m)
{
    const ScriptAtom args[] = {number(heap, render::MATRIX::getA(m)), number(heap, render::MATRIX::getB(m)),
        number(heap, render::MATRIX::getC(m)), number(heap, render::MATRIX::getD(m)),
        number(heap, m.tx / double(kTwipsPerPixel)), number(heap, m.ty / double(kTwipsPerPixel))};
    return construct(heap, "zolvo.geom.Matrix", args);
}

ScriptAtom TV2Natives::newColorTransform(ScriptHeap& heap, const render::ColorTransform& ct)
{
    const render::ColorTransform::Terms& t = ct.terms;
    const ScriptAtom args[] = {number(heap, t.rMul / 256.0), number(heap, t.gMul / 256.0), number(heap, t.bMul / 256.0),
        number(heap, t.aMul / 256.0), number(heap, t.rAdd), number(heap, t.gAdd), number(heap, t.bAdd),
        number(heap, t.aAdd)};
    return construct(heap, "zolvo.geom.ColorTransform", args);
}

bool TV2Natives::readMatrix(ScriptHeap& heap, const ScriptAtom& value, bool floatForm, render::MATRIX& out)
{
    ScriptObject* object = value.objectValue();
    if (!object)
        return false;
    double terms[6];
    const char* const names[6] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) {
        const std::optional<ScriptAtom> v = member(heap, object, names[i]);
        if (!v)
            return false;
        terms[i] = legacy::atomToNumber(*v, heap.rules());
    }
    render::MATRIX::setIdentity(out, floatForm);
    render::MATRIX::set(out, terms[0], terms[1], terms[2], terms[3], toTwips(terms[4]), toTwips(terms[5]));
    return true;
}

std::optional<TV2Natives::Rect> TV2Natives::readRect(ScriptHeap& heap, const ScriptAtom& value)
{
    ScriptObject* object = value.objectValue();
    if (!object)
        return std::nullopt;
    double terms[4];
    const char* const names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const std::optional<ScriptAtom> v = member(heap, object, names[i]);
        if (!v)
            return std::nullopt;
        if (v->isObject()) {
            report(heap, "SafeToRect(): '" + std::string(names[i]) + "' must be numeric. Object.valueOf() is not supported.\n");
            return std::nullopt;
        }
        terms[i] = legacy::atomToNumber(*v, heap.rules());
    }
    return Rect {terms[0], terms[1], terms[2], terms[3]};
}

const char* TV2Natives::blendModeName(int32_t mode)
{
    return mode >= 0 && mode < kBlendModeCount ? kBlendModeNames[size_t(mode)] : nullptr;
}

bool TV2Natives::blendModeOf(ScriptHeap& heap, const ScriptAtom& value, uint8_t& out)
{
    const ScriptAtom v = value.value();
    if (v.isUndefined() || v.isNull()) {
        out = kNormalBlend;
        return true;
    }
    if (v.isNumber()) {
        const int32_t mode = int32_t(uint32_t(legacy::atomToInt(v, heap.rules())) & 0xff);
        if (mode < 1 || mode > kLastNamedBlend)
            return false;
        out = uint8_t(mode);
        return true;
    }
    if (v.isString()) {
        const std::string_view name = v.stringValue();
        for (int32_t i = 0; i < kBlendModeCount; ++i) {
            if (name == kBlendModeNames[size_t(i)]) {
                out = uint8_t(i);
                return true;
            }
        }
    }
    return false;
}

ScriptThread* TV2Natives::callingTimeline(LegacyClips& clips)
{
    LegacyActions* actions = displayTreeOf(clips.player()).legacyActions;
    const ActionContext* running = actions ? actions->currentContext() : nullptr;
    return running ? LegacyClips::timelineOf(running->thisObject()) : nullptr;
}

void TV2Natives::adoptBitmapData(ScriptObject* object, BitmapDataImpl* bitmap)
{
    object->setNative(kBitmapDataKind, bitmap);
    object->setNativeDataDestructor([](ScriptObject*, void* data) { static_cast<BitmapDataImpl*>(data)->release(nullptr); });
}

ScriptAtom TV2Natives::newBitmapDataObject(ScriptHeap& heap, BitmapDataImpl* bitmap, const std::optional<ScriptAtom>& prototype)
{
    ScriptObject* object = heap.makeObject();
    if (prototype) {
        object->setMemberByName("__proto__", *prototype);
    } else if (ScriptObject* bitmapClass = globalAt(heap, "zolvo.display.BitmapData")) {
        object->setMemberByName("constructor", ScriptAtom::object(bitmapClass), ScriptObject::kHidden);
        object->setMemberByName("__proto__", member(heap, bitmapClass, "prototype").value_or(ScriptAtom()));
    }
    adoptBitmapData(object, bitmap);
    return ScriptAtom::object(object);
}

BitmapDataImpl* TV2Natives::bitmapOf(LegacyClips& clips, const ScriptAtom& value)
{
    if (ScriptObject* object = value.value().objectValue())
        return static_cast<BitmapDataImpl*>(object->nativePayloadOf(kBitmapDataKind));
    SObject* node = nodeOf(clips, value);
    const BitmapNodeRef* ref = node ? BitmapNodeRef::of(node->character()) : nullptr;
    return ref ? ref->data() : nullptr;
}

SObject* TV2Natives::nodeOf(LegacyClips& clips, const ScriptAtom& value)
{
    const ScriptAtom v = value.value();
    if (v.isMovieClip()) {
        return LegacyClips::nodeOf(v.toScriptThread());
    }
    if (!v.isString())
        return nullptr;
    LegacyPaths paths(clips);
    ScriptThread* from = callingTimeline(clips);
    ScriptThread* target = paths.findMovieForTarget(from ? from->displayNode() : nullptr, v.stringValue());
    return target ? target->displayNode() : nullptr;
}

void TV2Natives::clipValueOf(LegacyClips& clips, ScriptAtom& value)
{
    if (!value.value().isString())
        return;
    LegacyPaths paths(clips);
    ScriptThread* from = callingTimeline(clips);
    ScriptThread* target = paths.findMovieForTarget(from ? from->displayNode() : nullptr, value.value().stringValue());
    if (target)
        value.setMovieClip(clips.heap(), *target);
    else
        value.setNull();
}

ScriptAtom TV2Natives::scale9GridValue(legacy::ScriptHeap& heap, const SObject& node)
{
    const render::SRECT& g = node.aux().scale9Grid;
    if (g.isEmpty())
        return ScriptAtom();
    const int32_t t = kTwipsPerPixel;
    return newRectangle(heap, g.xmin / t, g.ymin / t, (g.xmax - g.xmin) / t, (g.ymax - g.ymin) / t);
}

bool TV2Natives::setScale9Grid(SObject* node, legacy::NativeCall& call)
{
    render::SRECT grid;
    if (call.args.size() == 1) {
        if (const std::optional<Rect> r = readRect(call.heap, call.args[0])) {
            // An inverted rectangle is no grid.
            if (r->width >= 0 && r->height >= 0)
                grid = {toTwips(r->x), toTwips(r->x + r->width), toTwips(r->y), toTwips(r->y + r->height)};
        }
    }
    node->setScale9Grid(grid);
    node->modify(SObject::kChanged);
    if (node->movieVersion() >= 9)
        node->setFlags(SObject::kScriptMoved);
    render::MATRIX inverse;
    return !grid.isEmpty() && grid.xmin < grid.xmax && grid.ymin < grid.ymax &&
           render::MATRIX::invert(node->matrix(), inverse, node->usesFloatMatrices());
}

} // namespace coreplayer
