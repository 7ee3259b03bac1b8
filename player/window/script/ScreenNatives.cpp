/*
 * Answers script queries about the device's screens. Each query first checks the application's
 * "screen" permission, then asks the class's screen source for records and wraps each record in a
 * new Screen object. Those objects are snapshots: their rectangles and colour depth are filled in
 * at creation, and a later query makes new ones. The source reaches the device profile through the
 * class's toplevel and player core.
 */
#include "player/window/script/ScreenNatives.h"

#include "platform/device/DeviceProfile.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/system/script/MovieSandbox.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/ScreenIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/ArrayOf.h"
#include "vm/exec/script/ScriptFactories.h"

#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

OxmObject* makeScreen(ClassClosure* cls) { return script::createInstance<ScreenObject>(cls); }

// Takes the edges in the records' order (left, right, top, bottom) and passes on left, top, width
// and height. The subtraction is done in double so that far-apart edges do not overflow.
OxmObject* rectangle(PlayerToplevel* top, int32_t left, int32_t right, int32_t top_, int32_t bottom)
{
    return newScriptRectangle(top, left, top_, double(right) - double(left), double(bottom) - double(top_));
}

} // namespace

bool ScreenObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    // Both rectangles are collected objects held by this screen and are null when it was made
    // without a record, so each pointer is marked as it stands.
    gc->markPointer(m_bounds.get());
    gc->markPointer(m_visibleBounds.get());
    return false;
}

// Builds the object natively through makeScreen. A null record still gives a Screen, with its
// rectangles and colour depth left at their initial values.
ScreenObject* ScreenObject::create(PlayerToplevel& top, const ScreenRecord* record)
{
    ClassClosure* cls = top.playerClass(scriptblocks::player::classes::Screen::id);
    // The argument count passed below is 0; the one slot holds the class itself as the receiver,
    // not an argument.
    Atom argv[1] = {cls->atom()};
    auto* screen = static_cast<ScreenObject*>(atomPointer<OxmObject>(cls->constructWith(&makeScreen, 0, argv)));
    if (record) {
        // The screen has to exist before its rectangles are stored, because set takes the
        // collector and the owning object along with the new value.
        screen->m_bounds.set(screen->gc(), screen,
                             rectangle(&top, record->boundsLeft, record->boundsRight, record->boundsTop, record->boundsBottom));
        screen->m_visibleBounds.set(screen->gc(), screen,
                                    rectangle(&top, record->visibleLeft, record->visibleRight, record->visibleTop, record->visibleBottom));
        screen->m_colorDepth = record->colorDepth;
    }
    return screen;
}

} // namespace coreplayer

namespace qorex {

namespace {

coreplayer::PlayerToplevel* playerTop(ClassClosure* cls) { return static_cast<coreplayer::PlayerToplevel*>(cls->toplevel()); }

// The device is read through the class's core on every call.
std::unique_ptr<coreplayer::ScreenSource> deviceSource(ClassClosure* cls)
{
    return std::make_unique<coreplayer::DeviceScreenSource>([cls] { return playerTop(cls)->playerCore()->deviceProfile(); });
}

// Nearest integer, ties to even (NaN 0, clamped).
int32_t rounded(double v) { return base::saturatingCast<int32_t>(std::nearbyint(v)); }

} // namespace

ScreenClass::ScreenClass(DispatchTable* cvtable) : ClassClosure(cvtable), m_source(deviceSource(this)) { }
ScreenClass::ScreenClass(DispatchTable* cvtable, CreateInstanceProc createInstance)
    : ClassClosure(cvtable, createInstance), m_source(deviceSource(this))
{
}
ScreenClass::~ScreenClass() = default;

void ScreenClass::checkAccess() { coreplayer::checkApplicationPermission(*playerTop(this), "screen"); }

OxmObject* ScreenClass::arrayOf(const std::optional<std::vector<coreplayer::ScreenRecord>>& list)
{
    // No list at all reads as null in script; a list that is present but empty is still passed on
    // to make an array.
    if (!list)
        return nullptr;
    return newArrayOf(*toplevel(), *list, [&](const coreplayer::ScreenRecord& record) {
        return ScreenObject::create(*playerTop(this), &record)->atom();
    });
}

ScreenObject* ScreenClass::get_mainScreen()
{
    checkAccess();
    std::optional<coreplayer::ScreenRecord> record = m_source->mainScreen();
    // The pointer refers to the local record, which is enough because create reads it during the
    // call and does not keep it. Without a main screen the caller gets an unfilled Screen, not
    // null.
    return ScreenObject::create(*playerTop(this), record ? &*record : nullptr);
}

OxmObject* ScreenClass::get_screens()
{
    checkAccess();
    return arrayOf(m_source->allScreens());
}

OxmObject* ScreenClass::getScreensForRectangle(OxmObject* rect)
{
    // The permission comes before the argument check, so a caller without it gets the permission's
    // outcome even for a null rectangle.
    checkAccess();
    if (!rect)
        toplevel()->throwTypeErrorWithName(coreplayer::kNullParameter, "rect");
    auto number = [&](const char* name) {
        // The values are read by public property name, so any object with these four properties
        // will do, not only a Rectangle.
        return core()->atomToNumber(toplevel()->getPublicProperty(rect->atom(), core()->strings().internStringLatin1(name)));
    };
    // Position and size are rounded separately, with ties to even: x 0.5 and width 1.5 become 0
    // and 2, so the right edge is 2.
    const int32_t x = rounded(number("x")), width = rounded(number("width"));
    const int32_t y = rounded(number("y")), height = rounded(number("height"));
    // The source takes edges in the order left, right, top, bottom. The far edges are summed in
    // double and then clamped: x 2147483600 with width 100 gives 2147483647 where an int32 sum
    // would overflow.
    return arrayOf(m_source->screensForRectangle(x, base::saturatingCast<int32_t>(double(x) + width), y,
                                                 base::saturatingCast<int32_t>(double(y) + height)));
}

} // namespace qorex
