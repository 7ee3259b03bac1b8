#include "player/window/script/NativeWindowObject.h"

#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/window/script/NativeWindowInitOptionsNatives.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cstring>

namespace coreplayer {

using namespace qorex;

namespace {

bool textIs(String* text, const char* latin1)
{
    return text && String::equalsLatin1(text, latin1, int32_t(std::strlen(latin1)));
}

} // namespace

bool NativeWindowObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_stage.get());
    return false;
}

StageObject* NativeWindowObject::get_stage() { return static_cast<StageObject*>(m_stage.get()); }

void NativeWindowObject::_init(NativeWindowInitOptionsObject* initOptions, bool attach)
{
    PlayerOxmCore* core = playerCore();
    PlayerToplevel* top = playerToplevel();
    if (core->windowAnchor()) {
        if (attach)
            return;
        if (!initOptions)
            top->throwTypeErrorWithName(kNullParameter, "initOptions");
        checkApplicationPermission(*top, "window");
        top->throwUnsupportedError();
    }
    // Refused before the stage is told of the window, so that the stage
    // keeps the window it has.
    if (!initOptions)
        top->throwTypeErrorWithName(kNullParameter, "initOptions");
    CorePlayer* player = core->corePlayer();
    DisplayList* list = player ? displayTreeOf(*player).rootList : nullptr;
    if (list) {
        StageObject* stage = StageObject::ofList(*list);
        if (!stage)
            stage = StageObject::create(*core, *top, *list);
        stage->setNativeWindow(this);
        m_stage.set(gc(), this, stage);
    }
    if (list)
        m_platformWindow = platformObjectsOf(*top).createPlatformWindow(*top, *this, initOptions->options(), *list);
}

bool NativeWindowObject::get_closed() { return !m_platformWindow || m_platformWindow->isClosed(); }

bool NativeWindowObject::get_active() { return m_platformWindow && m_platformWindow->isActive(); }

void NativeWindowObject::set_title(String* title)
{
    if (!m_platformWindow)
        return;
    std::u16string units;
    if (title) {
        units.reserve(size_t(title->length()));
        for (int32_t i = 0; i < title->length(); ++i)
            units += char16_t(title->codeUnitAt(i));
    }
    m_platformWindow->setTitle(units);
}

void NativeWindowObject::activate()
{
    if (m_platformWindow)
        m_platformWindow->activate();
}

void NativeWindowObject::close()
{
    if (m_platformWindow)
        m_platformWindow->requestClose();
}

bool NativeWindowObject::dispatchClosing(bool cancelable)
{
    return dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("closing"), false, cancelable);
}

void NativeWindowObject::dispatchClose()
{
    dispatchSimpleEvent(this, CoreStrings::of(core()).internConstantString("close"), false, false);
}

void NativeWindowObject::moveListenersChanged(String* type)
{
    if (!m_platformWindow || !(textIs(type, "move") || textIs(type, "moving")))
        return;
    CoreStrings& strings = CoreStrings::of(core());
    m_platformWindow->setMoveEventsWanted(hasEventListener(strings.internConstantString("move")) ||
                                          hasEventListener(strings.internConstantString("moving")));
}

} // namespace coreplayer
