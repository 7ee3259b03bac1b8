#include "player/events/view/DisplayListInputHost.h"

#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayList.h"

namespace coreplayer {

SObject* DisplayListInputHost::hitTest(DisplayList& list, int32_t x, int32_t y)
{
    return list.hitTest({x * kTwipsPerPixel, y * kTwipsPerPixel});
}

int DisplayListInputHost::updateButtonState(DisplayList& list, SObject* node, bool pressed, int mode)
{
    return list.updateButtonState(node, pressed, mode);
}

void DisplayListInputHost::doActions()
{
    if (m_player)
        m_player->DoURLRequests(false);
}

} // namespace coreplayer
