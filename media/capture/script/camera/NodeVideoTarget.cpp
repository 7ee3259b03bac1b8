/*
 * Sends a video node's render state to script, as an event on the display object that belongs to
 * the node.
 */
#include "media/capture/script/camera/NodeVideoTarget.h"

#include "player/display/list/SObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"

namespace coreplayer {

void NodeVideoTarget::dispatchRenderState(const char* status, const std::string* codecInfo)
{
    // The cast gives null when the node has no display object or one that is no event dispatcher,
    // and that null is passed on.
    dispatchRenderStateEvent(dynamic_cast<EventDispatcherObject*>(node().displayObject()), status, codecInfo);
}

} // namespace coreplayer
