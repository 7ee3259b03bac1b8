// Full-screen switches of the view (the request to the client and the
// event scripts get when the client has switched), the aspect the view
// keeps and the device's turns.

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <string_view>

namespace coreplayer {

void View::requestFullScreen(bool on, bool interactive)
{
    const bool was = m_client->isFullScreen();
    m_inFullScreenChange = true;
    m_client->setFullScreen(on, interactive);
    m_inFullScreenChange = false;
    if (m_client->isFullScreen() != was && m_client->isFullScreen() == on)
        onFullScreen(on, on && m_client->isFullScreenInteractive());
}

void View::onFullScreen(bool full, bool interactive)
{
    if (!m_displayList)
        return;
    // Listeners read the stage size of the new state.
    handleViewResize(*m_displayList, 2);
    EventDispatcherObject* stage = m_displayList->root() ? EventDispatcherObject::ofNode(m_displayList->root()) : nullptr;
    if (stage && stage->isStage()) {
        if (PlayerOxmCore* core = stage->playerCore())
            dispatchFullScreenEvent(stage, core->strings().internConstantString("fullScreen"), false, false, full, interactive);
    }
}

namespace {

bool sendOrientationEvent(DisplayList* list, const char* type, bool cancelable, const char* before, const char* after)
{
    EventDispatcherObject* stage = list && list->root() ? EventDispatcherObject::ofNode(list->root()) : nullptr;
    PlayerOxmCore* core = stage && stage->isStage() ? stage->playerCore() : nullptr;
    if (!core)
        return false;
    return dispatchStageOrientationEvent(stage, core->strings().internConstantString(type), false, cancelable, core->strings().newStringUTF8(before),
                                         core->strings().newStringUTF8(after));
}

} // namespace

void View::setAspectRatio(const char* name)
{
    const std::string_view asked = name ? name : "";
    m_orientationMode = asked == "portrait" ? 1 : asked == "landscape" ? 2 : 0;
    m_client->setAspectRatio(name);
}

bool View::orientationChanging(const char* before, const char* after)
{
    return sendOrientationEvent(m_displayList, "orientationChanging", true, before, after);
}

bool View::orientationChanged(const char* before, const char* after)
{
    return sendOrientationEvent(m_displayList, "orientationChange", false, before, after);
}

} // namespace coreplayer
