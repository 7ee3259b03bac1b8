// Full-screen switches of the view: the request to the client and the
// event scripts get when the client has switched.

#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/host/oxmcore/PlayerOxmCore.h"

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
            dispatchFullScreenEvent(stage, core->internConstantString("fullScreen"), false, false, full, interactive);
    }
}

} // namespace coreplayer
