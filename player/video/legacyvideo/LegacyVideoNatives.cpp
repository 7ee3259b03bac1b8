#include "player/video/legacyvideo/LegacyVideoNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/capture/script/camera/NodeVideoTarget.h"
#include "player/display/character/SCharacter.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace coreplayer {

namespace {

constexpr const char* kProperties[] = { "width", "height", "smoothing", "deblocking" };
constexpr int32_t kFirstProperty = 32;
constexpr int32_t kMaxDeblocking = 7;

} // namespace

void LegacyVideoNatives::call(legacy::NativeCall& call)
{
    legacy::ScriptObject* self = call.thisObject;
    if (call.id == 0) {
        if (call.isConstruct && self && self->isPlainObject()) {
            self->setKind(kVideoKind);
            self->addNativeProperties(std::span<const char* const>(kProperties), this, kFirstProperty);
        }
        return;
    }
    SObject* node = self && self->kind() == kVideoKind ? LegacyClips::nodeOf(self) : nullptr;
    SCharacter* video = node ? node->character() : nullptr;
    if (!video || video->kind != kCharVideo)
        return;
    legacy::ScriptHeap& heap = call.heap;
    const legacy::PreconvertedArgs<1> a(call, { legacy::Preconversion::None });
    render::SBitmapCore* picture = node->aux().bitmapCore;
    switch (call.id) {
    case 1:
        attach(call, *node);
        return;
    case 2:
        // Only a stream's picture can be cleared (no stream shows here);
        // a camera's node keeps its frame.
        return;
    case 32:
        if (picture)
            call.result.setInt(heap, picture->width());
        return;
    case 34:
        if (picture)
            call.result.setInt(heap, picture->height());
        return;
    case 36:
        call.result.setBoolean((video->videoFlags & SCharacter::kVideoSmoothing) != 0);
        return;
    case 37:
        if (a.has(0) && !legacy::atomToBoolean(a[0], heap.rules())) {
            video->videoFlags = uint8_t(video->videoFlags & ~SCharacter::kVideoSmoothing);
            NodeVideoTarget(*node).freeCache();
            node->modify(SObject::kChanged);
        }
        return;
    case 38:
        call.result.setInt(heap, (video->videoFlags & SCharacter::kVideoDeblockingMask) >> SCharacter::kVideoDeblockingShift);
        return;
    case 39: {
        if (!a.has(0))
            return;
        const double number = legacy::atomToNumber(a[0], heap.rules());
        const int32_t level = std::isnan(number) ? 0 : int32_t(std::clamp(std::trunc(number), -1.0, double(kMaxDeblocking)));
        video->videoFlags = uint8_t((video->videoFlags & ~SCharacter::kVideoDeblockingMask)
                                    | (std::max(level, 0) << SCharacter::kVideoDeblockingShift));
        return;
    }
    default:
        return;
    }
}

void LegacyVideoNatives::attach(legacy::NativeCall& call, SObject& node)
{
    if (call.args.empty())
        return;
    CameraInstanceManager* cameras = CameraInstanceManager::existing(m_player);
    CameraInstance* current = cameras ? cameras->instanceShowing(&node) : nullptr;
    legacy::ScriptObject* object = call.args[0].value().objectValue();
    if (!object) {
        if (current)
            current->detachDisplay(&node);
        return;
    }
    CameraInstance* camera = cameras ? cameras->findCamera(object) : nullptr;
    if (!camera || camera == current)
        return;
    if (current)
        current->detachDisplay(&node);
    camera->attachDisplay(&node);
}

} // namespace coreplayer
