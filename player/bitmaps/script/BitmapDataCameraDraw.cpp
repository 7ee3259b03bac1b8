// Camera.drawToBitmapData: the camera's front frame drawn into a BitmapData.
// It is defined with BitmapData's other draws, so the Camera class
// (media/capture/script) never includes the BitmapData class above it.

#include "media/capture/script/camera/CameraNatives.h"

#include "media/capture/CoreCamera.h"
#include "media/capture/devices/CameraFrame.h"
#include "media/capture/devices/PlatformCamera.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;

void CameraObject::drawToBitmapData(BitmapDataObject* target)
{
    if (!target)
        top()->throwArgumentError(kNullParameter, CoreStrings::of(core()).internConstantString("destination"));
    CameraInstance* found = instance();
    const uint8_t* frame = found ? found->frontBuffer() : nullptr;
    if (!frame)
        return;
    target->checkValid(true);
    BitmapDataImpl* bitmap = target->bitmap();
    const media::CoreCamera& camera = found->camera();
    bitmap->lockBits(true);
    platform::CameraBitmapTarget out { bitmap->getBits(), bitmap->rowBytes(), bitmap->width(), bitmap->height(),
                                       bitmap->format() };
    found->device().drawToBitmap(frame, out);
    bitmap->unlockBits();
    render::SRECT changed { 0, std::min(camera.width(), bitmap->width()), 0, std::min(camera.height(), bitmap->height()) };
    bitmap->invalidate(changed, true);
}

} // namespace coreplayer
