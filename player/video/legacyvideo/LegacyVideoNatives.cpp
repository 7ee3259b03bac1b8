/*
 * Serves the script calls of legacy Video objects by call id, working on the display node behind
 * the object and the flag byte of its character. Id 0 marks the object as a video; the other ids
 * need that mark, a node and a video character before they act. Attaching goes one of two ways: a
 * camera draws to the node directly, while a stream draws through a display kept as the object's
 * native data. The attach code lets go of one kind of source before it connects the other.
 */
#include "player/video/legacyvideo/LegacyVideoNatives.h"

#include "legacy/natives/Preconversions.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "media/capture/script/camera/NodeVideoTarget.h"
#include "media/stream/core/NetStreamCore.h"
#include "player/display/character/SCharacter.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/video/script/StreamVideoDisplay.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace coreplayer {

namespace {

constexpr const char* kProperties[] = { "width", "height", "smoothing", "deblocking" };
// Each property takes two ids, getter then setter, in the order of the name list: smoothing is
// entry 2, so 32 + 2 * 2 = 36 reads it and 37 writes it.
constexpr int32_t kFirstProperty = 32;
constexpr int32_t kMaxDeblocking = 7;

// The display a Video object shows its stream through, its native data
// (one reference); null before a stream was attached.
StreamVideoDisplay* streamDisplayOf(const legacy::ScriptObject& video)
{
    return static_cast<StreamVideoDisplay*>(video.nativePayloadOf(LegacyVideoNatives::kVideoKind));
}

// Runs as the native data's destructor. The display's node lookup holds a bare pointer to the
// script object, so the display is detached from its stream before the object's reference is
// dropped.
void releaseStreamDisplay(legacy::ScriptObject*, void* data)
{
    auto* display = static_cast<StreamVideoDisplay*>(data);
    display->detach();
    display->release();
}

} // namespace

void LegacyVideoNatives::call(legacy::NativeCall& call)
{
    legacy::ScriptObject* self = call.thisObject;
    if (call.id == 0) {
        // Called as a plain function, or on an object that already has another kind, the
        // constructor changes nothing.
        if (call.isConstruct && self && self->isPlainObject()) {
            self->setKind(kVideoKind);
            self->addNativeProperties(std::span<const char* const>(kProperties), this, kFirstProperty);
        }
        return;
    }
    // The kind is checked before the node lookup, and the node can be gone while the script object
    // lives on, so both the node and its character may be null here.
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
        // Clearing is not built: a stream's and a camera's node keep
        // their last picture (as a TV3 Video's do).
        return;
    // Without a picture the result is left unset. The setter ids 33 and 35 have no case and end in
    // the default, so writing width or height has no effect.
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
        // A missing argument or a true value leaves the flag as it is. Clearing it also frees the
        // node's cache and marks the node changed.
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
        // The value is clamped while still a double, so infinities and huge numbers fit the
        // integer conversion. 9.7 becomes 9 and then 7; -3 becomes -1 and is stored as 0; NaN
        // gives 0.
        const int32_t level = std::isnan(number) ? 0 : int32_t(std::clamp(std::trunc(number), -1.0, double(kMaxDeblocking)));
        video->videoFlags = uint8_t((video->videoFlags & ~SCharacter::kVideoDeblockingMask)
                                    | (std::max(level, 0) << SCharacter::kVideoDeblockingShift));
        return;
    }
    default:
        return;
    }
}

// Handles three cases: a non-object detaches both kinds of source, a NetStream replaces a camera,
// and a camera replaces a camera or a stream. An object that is neither leaves the present source
// showing.
void LegacyVideoNatives::attach(legacy::NativeCall& call, SObject& node)
{
    if (call.args.empty())
        return;
    legacy::ScriptObject& video = *call.thisObject;
    CameraInstanceManager* cameras = CameraInstanceManager::existing(m_player);
    CameraInstance* current = cameras ? cameras->instanceShowing(&node) : nullptr;
    StreamVideoDisplay* display = streamDisplayOf(video);
    legacy::ScriptObject* object = call.args[0].value().objectValue();
    if (!object) {
        if (current)
            current->detachDisplay(&node);
        if (display)
            display->detach();
        return;
    }
    if (media::stream::NetStreamCore* stream = media::stream::NetStreamCore::of(object)) {
        if (current)
            current->detachDisplay(&node);
        showStream(video, stream->playing());
        return;
    }
    CameraInstance* camera = cameras ? cameras->findCamera(object) : nullptr;
    // This test comes before any detaching, so attaching the camera already shown does not
    // interrupt it.
    if (!camera || camera == current)
        return;
    if (current)
        current->detachDisplay(&node);
    if (display)
        display->detach();
    camera->attachDisplay(&node);
}

void LegacyVideoNatives::showStream(legacy::ScriptObject& video, media::stream::PlayingStream& stream)
{
    StreamVideoDisplay* display = streamDisplayOf(video);
    // The display is made on the first stream and reused for later ones. It stays the object's
    // native data after a detach, so a non-null display does not mean that a stream is showing.
    if (!display) {
        // The node is looked up at each picture: the object names none once
        // its node went.
        display = new StreamVideoDisplay(m_player, [object = &video] { return LegacyClips::nodeOf(object); });
        video.setNativeData(display);
        video.setNativeDataDestructor(releaseStreamDisplay);
    }
    display->attach(stream);
}

} // namespace coreplayer
