/*
 * Gives scripts access to a clip's matrix, colour transform and bounds through an object that
 * stores only the clip's handle. Construction validates the clip and stores the handle; each later
 * call resolves it again to a display node before dispatching on the index. Getters build fresh
 * script objects, so changing a returned matrix does nothing until it is assigned back. Setters
 * convert the argument first, then update the node and mark it through changed().
 */
#include "player/filters/legacyclasses/TransformNatives.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/display/clipnatives/TV2Natives.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/filters/legacyclasses/LegacyFilterClasses.h"

#include <array>

namespace coreplayer {

using legacy::NativeCall;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// Content newer than this keeps a clip the script moved out of the
// timeline's placements.
constexpr int32_t kLastTimelineMovedVersion = 8;

// Any argument count other than one is treated like a value that is not a clip, and the call's
// object is cleared. A clip reference that no longer leads to a timeline keeps the object but
// leaves it without native data.
void construct(NativeCall& call)
{
    const ScriptAtom clip = call.args.size() == 1 ? call.args[0].value() : ScriptAtom();
    if (!call.isConstruct || !clip.isMovieClip()) {
        call.thisObject = nullptr;
        return;
    }
    ScriptObject* self = call.thisObject;
    if (!self || !self->isPlainObject())
        return;
    legacy::ScriptObjectHandle* handle = clip.clipHandle();
    ScriptObject* clipObject = handle ? handle->resolve() : nullptr;
    if (!clipObject || !LegacyClips::timelineOf(clipObject)) {
        self->setNativeData(nullptr);
        return;
    }
    // The handle is stored rather than the clip object, so nodeOf can find out on each call
    // whether the clip still resolves.
    self->setNative(TV2Natives::kTransformKind, clipObject->getHandle());
}

// Returns null as soon as a step fails: no receiver, no payload of this kind, no timeline. The
// cast relies on construct storing a handle under the same kind.
SObject* nodeOf(const ScriptObject* transform)
{
    auto* handle = transform ? static_cast<legacy::ScriptObjectHandle*>(transform->nativePayloadOf(TV2Natives::kTransformKind)) : nullptr;
    ScriptThread* timeline = handle ? LegacyClips::timelineOf(handle->resolve()) : nullptr;
    return timeline ? timeline->displayNode() : nullptr;
}

// Must follow each setter's write. A node of movie version 8 gets only the change mark; version 9
// also gets kScriptMoved.
void changed(SObject* node)
{
    node->modify(SObject::kChanged);
    if (node->movieVersion() > kLastTimelineMovedVersion)
        node->setFlags(SObject::kScriptMoved);
}

} // namespace

void TransformNatives::call(NativeCall& call)
{
    // Handled before the node lookup, since a new object has no handle yet.
    if (call.id == 0) {
        construct(call);
        return;
    }
    SObject* node = nodeOf(call.thisObject);
    if (!node)
        return;
    legacy::ScriptHeap& heap = call.heap;
    switch (call.id) {
    case 101: call.result = TV2Natives::newMatrix(heap, node->matrix()); return;
    case 102: {
        render::MATRIX m;
        // A missing or unreadable argument returns before setMatrix, so the node keeps its matrix
        // and is not marked changed.
        if (call.args.empty() || !TV2Natives::readMatrix(heap, call.args[0], node->usesFloatMatrices(), m))
            return;
        node->setMatrix(m);
        changed(node);
        return;
    }
    case 103: {
        const DoubleMatrix m = node->concatenatedMatrix();
        // The order is that of the Matrix constructor's parameters: a, b, c, d, tx, ty.
        const std::array<ScriptAtom, 6> args = { heap.number(m.a), heap.number(m.b), heap.number(m.c), heap.number(m.d),
            heap.number(m.tx), heap.number(m.ty) };
        call.result = TV2Natives::construct(heap, "zolvo.geom.Matrix", args);
        return;
    }
    case 105: call.result = TV2Natives::newColorTransform(heap, node->aux().colorTransform); return;
    case 106: {
        const std::optional<render::ColorTransform> t
            = call.args.empty() ? std::nullopt : ColorTransformNatives::transformOf(call.args[0]);
        if (!t)
            return;
        node->setColorTransform(*t);
        changed(node);
        return;
    }
    case 107: call.result = TV2Natives::newColorTransform(heap, node->concatenatedColorTransform()); return;
    case 109: {
        // Edges become position and size: xmin 10 and xmax 110 give x 10 and width 100.
        // Subtracting in double keeps extreme edges from overflowing an integer.
        const render::SRECT r = node->pixelBounds().r;
        call.result = TV2Natives::newRectangle(heap, r.xmin, r.ymin, double(r.xmax) - r.xmin, double(r.ymax) - r.ymin);
        return;
    }
    default: return;
    }
}

} // namespace coreplayer
