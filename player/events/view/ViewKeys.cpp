// Keys from the platform: the player's current key, and the keys that move
// or press the keyboard focus of the view's display list.

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"

namespace coreplayer {

namespace {

// The arrow keys' directions.
int32_t directionOf(int32_t id)
{
    switch (id) {
    case ZolvoKey::kUp: return DisplayList::kUp;
    case ZolvoKey::kDown: return DisplayList::kDown;
    case ZolvoKey::kRight: return DisplayList::kRight;
    case ZolvoKey::kLeft: return DisplayList::kLeft;
    default: return -1;
    }
}

}

bool View::keyDown(const ZolvoKey& key)
{
    if (!m_player || !m_displayList)
        return false;
    m_player->focusState().currentKey = key;
    if (!key.special() && key.key() != ' ')
        return false;
    const int32_t id = key.special() ? key.key() : int32_t(ZolvoKey::kSpace);
    if (id == ZolvoKey::kTab) {
        m_displayList->tabToNext(key.shift());
        return true;
    }
    if (const int32_t direction = directionOf(id); direction >= 0) {
        m_displayList->moveFocusInDirection(direction);
        return true;
    }
    if (id == ZolvoKey::kEnter || id == ZolvoKey::kSpace) {
        const bool pressed = m_displayList->pressFocusedButton();
        m_displayList->relocateTabFocus();
        return pressed;
    }
    return false;
}

bool View::keyUp(const ZolvoKey& key)
{
    if (!m_player)
        return false;
    m_player->focusState().currentKey = key;
    return false;
}

} // namespace coreplayer
