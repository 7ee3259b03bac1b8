// The platform's on-screen keyboard as script code hears it:
// SoftKeyboardEvents for the object that owns the keyboard or has the
// focus, and the Stage's softKeyboardRect kept to the keyboard's area.

#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/events/view/View.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer {

namespace {

// The Stage of the view's list gets the keyboard's area (empty: gone).
void setStageKeyboardRect(DisplayList* list, double x, double y, double width, double height)
{
    SObject* root = list ? list->root() : nullptr;
    EventDispatcherObject* stage = root ? EventDispatcherObject::ofNode(root) : nullptr;
    if (stage && stage->isStage())
        stage->setSoftKeyboardArea(x, y, width, height);
}

qorex::String* triggerName(PlayerOxmCore* core, bool userTriggered)
{
    return core->strings().internConstantString(userTriggered ? "userTriggered" : "contentTriggered");
}

} // namespace

bool View::softKeyboardEvent(int kind, double x, double y, double width, double height, bool userTriggered)
{
    if (!m_displayList)
        return false;
    EventDispatcherObject* focus = keyTarget(true);
    EventDispatcherObject* owner = EventDispatcherObject::asDispatcher(m_softKeyboardOwner);
    if (kind == kSoftKeyboardDeactivate && owner && owner->needsSoftKeyboard()) {
        setStageKeyboardRect(m_displayList, 0, 0, 0, 0);
        m_softKeyboardOwner = nullptr;
        PlayerOxmCore* core = owner->playerCore();
        return core && !dispatchSoftKeyboardEvent(owner, core->strings().internConstantString("softKeyboardDeactivate"), true, false, focus,
                                                  triggerName(core, userTriggered));
    }
    PlayerOxmCore* core = focus ? focus->playerCore() : nullptr;
    if (!core)
        return false;
    const char* type = nullptr;
    if (kind == kSoftKeyboardActivate) {
        setStageKeyboardRect(m_displayList, x, y, width, height);
        type = "softKeyboardActivate";
    } else if (kind == kSoftKeyboardActivating) {
        setStageKeyboardRect(m_displayList, 0, 0, 0, 0);
        type = "softKeyboardActivating";
    } else {
        return false;
    }
    return !dispatchSoftKeyboardEvent(focus, core->strings().internConstantString(type), true, kind == kSoftKeyboardActivating,
                                      m_softKeyboardOwner, triggerName(core, userTriggered));
}

bool View::keyboardDidHide()
{
    EventDispatcherObject* focus = m_displayList ? keyTarget(true) : nullptr;
    PlayerOxmCore* core = focus ? focus->playerCore() : nullptr;
    if (!core)
        return false;
    setStageKeyboardRect(m_displayList, 0, 0, 0, 0);
    dispatchSoftKeyboardEvent(focus, core->strings().internConstantString("softKeyboardDeactivate"), true, false, nullptr,
                              triggerName(core, true));
    return true;
}

} // namespace coreplayer
