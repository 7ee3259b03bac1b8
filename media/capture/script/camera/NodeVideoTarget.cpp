#include "media/capture/script/camera/NodeVideoTarget.h"

#include "player/display/list/SObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

void NodeVideoTarget::dispatchRenderState(const char* status, const std::string* codecInfo)
{
    auto* video = dynamic_cast<EventDispatcherObject*>(node().displayObject());
    if (!video)
        return;
    qorex::CoreStrings& strings = qorex::CoreStrings::of(video->core());
    dispatchVideoEvent(video, strings.internConstantString("renderState"), false, false, strings.newStringUTF8(status),
                       codecInfo ? strings.newStringUTF8(codecInfo->c_str()) : nullptr);
}

} // namespace coreplayer
