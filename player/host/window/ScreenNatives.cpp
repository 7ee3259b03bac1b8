/*
 * Makes the screen object from the device profile's size and answers script's questions about it.
 * The first read of the main screen creates and stores it. The screen list and the rectangle query
 * both go through that read, so they hand out the same object.
 */
#include "player/host/window/ScreenNatives.h"

#include "platform/device/DeviceProfile.h"
#include "player/display/objects/TransformValues.h"
#include "player/host/messages/PlayerErrorIds.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptFactories.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;

namespace {

OxmObject* makeScreen(ClassClosure* cls) { return script::createInstance<ScreenObject>(cls); }

} // namespace

ScreenObject* ScreenObject::create(PlayerToplevel& top, int32_t width, int32_t height)
{
    ClassClosure* cls = top.playerClass(scriptblocks::player::classes::Screen::id);
    Atom argv[1] = {cls->atom()};
    auto* screen = static_cast<ScreenObject*>(atomPointer<OxmObject>(cls->constructWith(&makeScreen, 0, argv)));
    // The size is stored after construction, so code run by the constructor still sees 0 by 0.
    screen->m_width = width;
    screen->m_height = height;
    return screen;
}

OxmObject* ScreenObject::get_bounds()
{
    return newScriptRectangle(static_cast<PlayerToplevel*>(toplevel()), 0, 0, m_width, m_height);
}

// On a screen 320 wide, x 300 with width 50 overlaps, as 300 < 320, while x 320 only touches the
// edge. The argument order inside max and min matters: a NaN given first is returned and fails the
// comparison, but given second it would be dropped.
bool ScreenObject::overlaps(double x, double y, double width, double height) const
{
    // The intersection's area is positive (false for NaN, empty and negative sizes).
    return std::max(x, 0.0) < std::min(x + width, double(m_width)) && std::max(y, 0.0) < std::min(y + height, double(m_height));
}

} // namespace coreplayer

namespace qorex {

ScreenClass::~ScreenClass() { m_mainScreen.clear(); }

bool ScreenClass::gcTrace(KKgc::GC* gc, size_t cursor)
{
    ClassClosure::gcTrace(gc, cursor);
    // Keeps the stored screen alive while script holds no reference to it.
    gc->markPointer(m_mainScreen.get());
    return false;
}

ScreenObject* ScreenClass::get_mainScreen()
{
    if (!m_mainScreen) {
        auto* top = static_cast<coreplayer::PlayerToplevel*>(toplevel());
        const platform::DeviceProfile& device = top->playerCore()->deviceProfile();
        // The profile's size is read this once, so the stored screen keeps it from then on.
        m_mainScreen.set(gc(), this, ScreenObject::create(*top, device.screenWidth, device.screenHeight));
    }
    return m_mainScreen.get();
}

OxmObject* ScreenClass::get_screens()
{
    Atom screen = get_mainScreen()->atom();
    return toplevel()->newArray(&screen, 1);
}

OxmObject* ScreenClass::getScreensForRectangle(OxmObject* rect)
{
    // The throw leaves the method, so the property reads below never follow a null rect.
    if (!rect)
        toplevel()->throwTypeErrorWithName(coreplayer::kNullParameter, "rect");
    // Reads by public name, so the object need not be a Rectangle. A value that converts to NaN
    // leads to the empty array.
    auto number = [&](const char* name) {
        return core()->atomToNumber(toplevel()->getPublicProperty(rect->atom(), core()->strings().internStringLatin1(name)));
    };
    double x = number("x"), y = number("y"), width = number("width"), height = number("height");
    ScreenObject* screen = get_mainScreen();
    if (!screen->overlaps(x, y, width, height))
        return toplevel()->newArray(nullptr, 0);
    Atom atom = screen->atom();
    return toplevel()->newArray(&atom, 1);
}

} // namespace qorex
